/*
 * Builds the paragraph settings dialog in code and carries its values to and from the paragraph
 * attributes. EditParagraphAttributes runs one round: construct TParagraf, LoadFromParagraph, a
 * modal exec, and ApplyToParagraph only if the user confirmed. The dialog never touches the
 * attributes while it is open, so cancelling writes nothing back. The alignment code read by the
 * load is remembered in m_loadedAlignment, because the radio items cannot show every code.
 */
#include "editor/paragrafayar.h"

#include "richedit/paragraph.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <climits>
#include <memory>

namespace {

// Only the lower bound differs between boxes: INT_MIN lets indents go negative, 0 keeps spacing
// from doing so. A number left out of range is moved to the nearest bound instead of back to the
// former value.
QSpinBox* numberBox(QWidget* parent, const char* name, QRect geometry, int minimum, int step) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(geometry);
    box->setRange(minimum, INT_MAX);
    box->setSingleStep(step);
    box->setAlignment(Qt::AlignRight);
    box->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    return box;
}

void label(QWidget* parent, const char* name, const QString& text, QPoint at, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->move(at);
    l->adjustSize();
    l->setBuddy(buddy);
}

QGroupBox* groupBox(QWidget* parent, const char* name, const QString& title, QRect geometry) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(geometry);
    return box;
}

} // namespace

// Children are placed at fixed pixel positions, so a new control needs its own geometry and a
// place in the tab chain below.
TParagraf::TParagraf(QWidget* parent, bool extendedEngine) : QDialog(parent) {
    setObjectName(QStringLiteral("Paragraf"));
    setWindowTitle(QStringLiteral("Paragraf Ayarları"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The font is set before any child exists: children inherit it, and label() sizes each label
    // from the font it has at that moment.
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);
    setFixedSize(368, 216);

    IndentBox = groupBox(this, "IndentBox", QStringLiteral(" Girintiler "), {12, 8, 173, 105});
    LeftIndent = numberBox(IndentBox, "LeftIndent", {52, 16, 97, 21}, INT_MIN, 1);
    RightIndent = numberBox(IndentBox, "RightIndent", {52, 44, 97, 21}, INT_MIN, 1);
    FirstIndent = numberBox(IndentBox, "FirstIndent", {52, 72, 97, 21}, INT_MIN, 1);
    label(IndentBox, "Label1", QStringLiteral("Sol:"), {12, 20}, LeftIndent);
    label(IndentBox, "Label2", QStringLiteral("Sağ:"), {12, 48}, RightIndent);
    label(IndentBox, "Label3", QStringLiteral("Girinti: "), {12, 76}, FirstIndent);

    // A group of radio items whose index is the alignment code.
    Alignment = groupBox(this, "Alignment", QStringLiteral(" Hizalama "), {196, 8, 77, 105});
    m_alignment = new QButtonGroup(this);
    const QString items[] = {QStringLiteral("Sol"), QStringLiteral("Sağ"), QStringLiteral("Orta")};
    // The button id is the loop index, so checkedId() is directly the alignment code. The items
    // stand 27 pixels apart, at y = 18, 45 and 72.
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(items[i], Alignment);
        item->setObjectName(QStringLiteral("AlignmentItem%1").arg(i));
        item->setGeometry(8, 18 + i * 27, 64, 20);
        m_alignment->addButton(item, i);
    }
    // "Sol" is checked until LoadFromParagraph puts in the paragraph's own alignment.
    setAlignmentIndex(0);

    SpacingBox = groupBox(this, "SpacingBox", QStringLiteral(" Aralık "), {12, 116, 261, 93});
    SpaceBefore = numberBox(SpacingBox, "SpaceBefore", {128, 16, 97, 21}, 0, 1);
    SpaceAfter = numberBox(SpacingBox, "SpaceAfter", {128, 40, 97, 21}, 0, 1);
    LineSpacing = numberBox(SpacingBox, "LineSpacing", {128, 64, 97, 21}, 0, 5);
    label(SpacingBox, "Label4", QStringLiteral("Önce: "), {32, 20}, SpaceBefore);
    label(SpacingBox, "Label5", QStringLiteral("Sonra: "), {32, 44}, SpaceAfter);
    label(SpacingBox, "Label6", QStringLiteral("Her iki taraftan: "), {32, 68}, LineSpacing);

    OkBtn = new QPushButton(QStringLiteral("Tamam"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setGeometry(284, 146, 75, 25);
    OkBtn->setDefault(true);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    CancelBtn = new QPushButton(QStringLiteral("İptal"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(284, 177, 75, 25);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(LeftIndent, RightIndent);
    setTabOrder(RightIndent, FirstIndent);
    // The first item stands for the whole group in the tab chain; the arrow keys move between the
    // three.
    setTabOrder(FirstIndent, m_alignment->button(0));
    setTabOrder(m_alignment->button(0), SpaceBefore);
    setTabOrder(SpaceBefore, SpaceAfter);
    setTabOrder(SpaceAfter, LineSpacing);
    setTabOrder(LineSpacing, OkBtn);
    setTabOrder(OkBtn, CancelBtn);
    FormCreate(extendedEngine);
}

// Disabling the group box disables the boxes inside it, but they keep their values:
// ApplyToParagraph still writes back what was loaded. SpacingBox must exist by now, hence the call
// at the constructor's end.
void TParagraf::FormCreate(bool extendedEngine) {
    SpacingBox->setEnabled(extendedEngine);
}

int TParagraf::alignmentIndex() const {
    return m_alignment->checkedId();
}

// Codes 0 to 2 have an item; for any other, such as 3, button() returns null and the selection is
// cleared, after which alignmentIndex() gives -1.
void TParagraf::setAlignmentIndex(int index) {
    if (QAbstractButton* item = m_alignment->button(index)) {
        item->setChecked(true);
        return;
    }
    // No item stands for the code: none is selected.
    m_alignment->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, so exclusivity is off
    // during this loop and restored after it.
    for (QAbstractButton* item : m_alignment->buttons())
        item->setChecked(false);
    m_alignment->setExclusive(true);
}

void TParagraf::LoadFromParagraph(const richedit::ParagraphAttributes& paragraph) {
    LeftIndent->setValue(paragraph.leftIndent());
    RightIndent->setValue(paragraph.rightIndent());
    FirstIndent->setValue(paragraph.firstIndent());
    m_loadedAlignment = paragraph.alignment();
    setAlignmentIndex(m_loadedAlignment);
    SpaceBefore->setValue(paragraph.spaceBefore());
    SpaceAfter->setValue(paragraph.spaceAfter());
    LineSpacing->setValue(paragraph.lineSpacing());
}

void TParagraf::ApplyToParagraph(richedit::ParagraphAttributes& paragraph) {
    paragraph.setLeftIndent(LeftIndent->value());
    paragraph.setRightIndent(RightIndent->value());
    paragraph.setFirstIndent(FirstIndent->value());
    // A justified paragraph has no item; unless the user picked one, it
    // stays justified.
    const int index = alignmentIndex();
    // With a loaded code of 3 and no item picked, the index is -1 and 3 is written again; once
    // "Orta" is picked, 2 is written.
    paragraph.setAlignment(index >= 0 ? index : m_loadedAlignment);
    paragraph.setSpaceBefore(SpaceBefore->value());
    paragraph.setSpaceAfter(SpaceAfter->value());
    // The rule follows from the number: 0 means single spacing, while 12 means lines at least 12
    // high.
    paragraph.setLineSpacingRule(LineSpacing->value() > 0 ? richedit::LineSpacingAtLeast
                                                          : richedit::LineSpacingSingle);
    paragraph.setLineSpacing(LineSpacing->value());
}

// The dialog is built with the default extendedEngine, so the spacing group is enabled here.
bool EditParagraphAttributes(richedit::ParagraphAttributes& paragraph, QWidget* parent) {
    auto dialog = std::make_unique<TParagraf>(parent);
    dialog->LoadFromParagraph(paragraph);
    dialog->move(364, 232);
    const bool ok = dialog->exec() == QDialog::Accepted;
    if (ok) {
        // One step for undo, while each value is still a change of its own.
        const richedit::ParagraphAttributes::UndoGroup group(paragraph);
        // The named group lives to the end of this block and so spans every setter called here.
        dialog->ApplyToParagraph(paragraph);
    }
    return ok;
}
