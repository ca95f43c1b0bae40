// Pictures (\pict) and embedded objects (\object with \objclass, \objdata and
// the picture of its \result).
#include "rtf/reader.h"

namespace rtf::detail {

// The destination in force when the word arrives decides what happens: a picture or object begins
// only in ordinary text, and the data and class groups only in an object group that has its index.
// Elsewhere these groups go to skipDestination.
void Reader::objectDestination(Kw kw) {
    State& s = st();
    const Dest d = s.dest;
    switch (kw) {
    case Kw::Pict:
        if (d != Dest::Normal) {
            skipDestination();
            break;
        }
        beginDestination(Dest::Pict);
        m_pict = Picture();
        // -1 means no first digit is waiting. Without the reset, an odd digit left by the last
        // picture would pair with the first digit of this one.
        m_pictNibble = -1;
        break;
    case Kw::Object:
        if (d != Dest::Normal) {
            skipDestination();
            break;
        }
        beginDestination(Dest::ObjGroup);
        // The index is taken before the entry is added, so with two objects stored the new one
        // gets 2. An index stays good when m_objects grows, where a reference might not.
        s.object = int(m_objects.size());
        m_objects.emplace_back();
        break;
    case Kw::ObjData:
        if (d == Dest::ObjGroup && s.object >= 0) {
            beginDestination(Dest::ObjData);
            // The bytes are not cleared here: a second data group in the same object adds to those
            // of the first, while a second class group starts the name afresh.
            m_objects[size_t(s.object)].nibble = -1;
        } else {
            skipDestination();
        }
        break;
    case Kw::ObjClass:
        if (d == Dest::ObjGroup && s.object >= 0) {
            beginDestination(Dest::ObjClass);
            m_objects[size_t(s.object)].className.clear();
        } else {
            skipDestination();
        }
        break;
    case Kw::Result:
        // The object's result is read as the page's text: its picture
        // carries the object.
        if (d == Dest::ObjGroup)
            s.dest = Dest::Normal;
        else if (d != Dest::Normal)
            skipDestination();
        break;
    default:
        break;
    }
}

void Reader::pictureWord(Kw kw, const char* name, size_t nameLength, bool hasParam, int param) {
    switch (kw) {
    case Kw::PngBlip:
    case Kw::JpegBlip:
    case Kw::EmfBlip:
    case Kw::WMetafile:
    case Kw::DiBitmap:
    case Kw::WBitmap:
    case Kw::MacPict:
    case Kw::PmMetafile:
        m_pict.type = QString::fromLatin1(name, qsizetype(nameLength));
        m_pict.typeParameter = hasParam ? param : 0;
        break;
    case Kw::PicW:
        m_pict.pixelWidth = param;
        break;
    case Kw::PicH:
        m_pict.pixelHeight = param;
        break;
    case Kw::PicWGoal:
        m_pict.goalWidth = std::clamp(param, 0, kMaxTwips);
        break;
    case Kw::PicHGoal:
        m_pict.goalHeight = std::clamp(param, 0, kMaxTwips);
        break;
    case Kw::PicScaleX:
        // The scale is positive from here on: 0 becomes 1 and 20000 becomes 10000.
        m_pict.scaleX = std::clamp(param, 1, 10000);
        break;
    case Kw::PicScaleY:
        m_pict.scaleY = std::clamp(param, 1, 10000);
        break;
    case Kw::WbmBitsPixel:
        m_pict.bitsPerPixel = param;
        break;
    case Kw::WbmPlanes:
        m_pict.planes = param;
        break;
    case Kw::WbmWidthBytes:
        m_pict.widthBytes = param;
        break;
    default:
        break;
    }
}

void Reader::objectWord(Kw kw, const char* name, size_t nameLength, int param) {
    const int index = st().object;
    if (index < 0)
        return;
    Object& o = m_objects[size_t(index)];
    switch (kw) {
    case Kw::ObjEmb:
    case Kw::ObjLink:
    case Kw::ObjAutLink:
    case Kw::ObjSub:
    case Kw::ObjPub:
    case Kw::ObjIcEmb:
    case Kw::ObjHtml:
    case Kw::ObjOcx:
        o.type = QString::fromLatin1(name, qsizetype(nameLength));
        break;
    case Kw::ObjW:
        o.width = std::clamp(param, 0, kMaxTwips);
        break;
    case Kw::ObjH:
        o.height = std::clamp(param, 0, kMaxTwips);
        break;
    default:
        break;
    }
}

// Hex digits of picture or object data; anything else between them is
// ignored.
void Reader::dataBytes(const char* s, const char* e) {
    // The two pointers let one loop fill either a picture or an object. The waiting digit lives
    // outside the call because a pair may be split between calls: "4" ending one and "D" opening
    // the next still make one byte.
    QByteArray* data;
    int* nibble;
    if (st().dest == Dest::Pict) {
        data = &m_pict.data;
        nibble = &m_pictNibble;
    } else {
        if (st().object < 0)
            return;
        data = &m_objects[size_t(st().object)].data;
        nibble = &m_objects[size_t(st().object)].nibble;
    }
    data->reserve(data->size() + (e - s) / 2);
    for (; s < e; ++s) {
        if (!isHex(*s))
            continue;
        const int v = hexValue(*s);
        // For "4D" the first digit, 4, is put by; the second, 13, makes 4 * 16 + 13 = 77.
        if (*nibble < 0) {
            *nibble = v;
        } else {
            data->append(char(*nibble * 16 + v));
            *nibble = -1;
        }
    }
}

// The bytes of \bin inside picture or object data.
void Reader::dataBinary(const char* data, qsizetype n) {
    // Raw bytes are appended as they are and leave a waiting hex digit untouched.
    if (st().dest == Dest::Pict)
        m_pict.data.append(data, n);
    else if (st().dest == Dest::ObjData && st().object >= 0)
        m_objects[size_t(st().object)].data.append(data, n);
}

void Reader::finishPicture(const State& child) {
    // The child state is the one the picture was read under; st() is where the picture lands,
    // which must be ordinary text.
    if (st().dest != Dest::Normal)
        return;
    QTextImageFormat f = pictureFormat(m_doc, m_pict, m_pictureBudget);
    m_pict = Picture();
    if (child.chr.hidden)
        f.setProperty(Hidden, true);
    if (child.chr.link >= 0) {
        f.setAnchor(true);
        f.setAnchorHref(m_links[size_t(child.chr.link)]);
    }
    const int position = insertImage(f);
    // The first picture of an object's result is the one that carries the object; later ones leave
    // the position alone.
    if (child.object >= 0 && m_objects[size_t(child.object)].picturePosition < 0)
        m_objects[size_t(child.object)].picturePosition = position;
}

void Reader::finishObject(int index) {
    Object& o = m_objects[size_t(index)];
    QTextImageFormat props;
    props.setProperty(ObjectClass, o.className.trimmed());
    props.setProperty(ObjectData, o.data);
    props.setProperty(ObjectType, o.type);
    props.setProperty(ObjectWidth, o.width);
    props.setProperty(ObjectHeight, o.height);
    // With a picture in the result, the object's properties join that image. Without one a
    // placeholder goes in, but only in ordinary text; elsewhere nothing is inserted.
    if (o.picturePosition >= 0) {
        mergeObjectFormat(o.picturePosition, props);
    } else if (st().dest == Dest::Normal) {
        // An object without a picture to show: a placeholder of its size.
        Picture none;
        none.goalWidth = o.width;
        none.goalHeight = o.height;
        QTextImageFormat f = pictureFormat(m_doc, none, m_pictureBudget);
        f.merge(props);
        insertImage(f);
    }
    // The format holds the data now. The entry itself stays, since removing it would shift the
    // indices of later objects.
    o.data = QByteArray();
}

} // namespace rtf::detail
