#include "testsupport.h"

#include "app/inifile.h"
#include "app/passwordstore.h"
#include "data/bookwriter.h"

#include <QDir>
#include <QFile>

namespace testsupport {

QByteArray rtfPage(const QString& text) {
    QByteArray body;
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}')
            body += '\\' + QByteArray(1, char(u));
        else if (u < 128)
            body += char(u);
        else
            body += "\\u" + QByteArray::number(short(u)) + '?';
    }
    return "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset162 Arial;}}"
           "\\viewkind4\\uc1\\pard\\f0\\fs20 " +
           body + "\\par\n}";
}

void makeBook(const QString& fileName, const QString& password, const QList<Page>& pages) {
    data::BookWriter writer(fileName, password);
    for (const Page& page : pages)
        writer.addPage(page.konu, page.altkonu, page.aciklama);
    writer.finish();
}

Workspace::Workspace(const QString& databasePassword) : m_password(databasePassword) {
    m_oldCurrent = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    setIniFileNameForTests(iniPath());
    passwordstore::setFileNameForTests(winIniPath());
    passwordstore::setFastHashingForTests(true);
    QFile ini(iniPath());
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[Veritabani]\nSifre=" + databasePassword.toUtf8() + "\n");
}

Workspace::~Workspace() {
    QDir::setCurrent(m_oldCurrent);
}

void Workspace::makeBook(const QList<Page>& pages) const {
    testsupport::makeBook(bookPath(), m_password, pages);
}

} // namespace testsupport
