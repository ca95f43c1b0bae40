/*
 * Runs file dialogs, gives them Windows-style filters and loads Qt's Turkish texts.
 * runFileDialog() first notes the dialog's filters, then tries the queued answers, then the
 * unattended flag, and shows the dialog only when neither settles it. Queue, flag and noted
 * filters are statics that outlive each dialog.
 */
#include "platform/filedialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QQueue>
#include <QTranslator>

namespace platform {

namespace {

QQueue<QString>& answers() {
    static QQueue<QString> queue;
    return queue;
}

bool& unattended() {
    static bool value = false;
    return value;
}

QStringList& lastFilters() {
    static QStringList filters;
    return filters;
}

QString& lastSelectedFilter() {
    static QString filter;
    return filter;
}

} // namespace

void setWindowsFilter(QFileDialog* dialog, const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList texts;
    QList<QStringList> patterns;
    // "A|*.txt;*.rtf|B|*" splits into four parts, giving texts A and B with two patterns and one.
    // A last text without patterns is left out.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        texts << parts[i];
        patterns << parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    if (texts.isEmpty())
        return;
    dialog->setNameFilters(texts);
    // Qt takes the patterns from the text's parentheses, split at blanks;
    // "(*.txt,*.rtf)" would match nothing. The dialog's own list is set
    // right after it applies a filter, so ours are set after it.
    const auto apply = [dialog, texts, patterns](const QString& text) {
        const qsizetype index = texts.indexOf(text);
        if (index < 0)
            return;
        for (QFileSystemModel* model : dialog->findChildren<QFileSystemModel*>())
            model->setNameFilters(patterns[index]);
    };
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog, apply);
    dialog->selectNameFilter(texts.first());
    // Applied by hand because filterSelected reports a user's choice, and nobody has chosen yet.
    apply(texts.first());
}

QString runFileDialog(QFileDialog* dialog) {
    lastFilters() = dialog->nameFilters();
    lastSelectedFilter() = dialog->selectedNameFilter();
    if (!answers().isEmpty()) {
        const QString answer = answers().dequeue();
        // An empty answer is used up too, but leaves the dialog's folder and file name alone.
        if (answer.isEmpty())
            return QString();
        // Kept for the next use, as a shown dialog would.
        const QFileInfo info(answer);
        dialog->setDirectory(info.absolutePath());
        dialog->selectFile(info.fileName());
        return info.absoluteFilePath();
    }
    if (unattended())
        return QString();
    if (dialog->exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void setNextFileName(const QString& path) {
    answers().enqueue(path);
}

void setFileDialogsUnattended(bool value) {
    unattended() = value;
}

void clearFileNames() {
    answers().clear();
}

QStringList lastFileDialogFilters() {
    return lastFilters();
}

QString lastFileDialogSelectedFilter() {
    return lastSelectedFilter();
}

void installQtTranslations() {
    // The application owns the translator, so it must exist before this call; installTranslator()
    // does not take ownership.
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder)) {
        delete translator;
        return;
    }
    QCoreApplication::installTranslator(translator);
}

} // namespace platform
