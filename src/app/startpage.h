#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The page the main window shows in place of the tree and the editor while
// no book is open: "Kitap Aç", "Yeni Kitap", the books opened last (the
// last one first, focused so that Enter opens it) and "Kullanım Kılavuzu".
class StartPage : public QWidget {
    Q_OBJECT
public:
    explicit StartPage(QWidget* parent = nullptr);

    // Fills the list of books; a book that is not there is marked.
    void setBooks(const QStringList& books);
    // Why the book could not be opened, shown above the buttons; empty hides it.
    void setProblem(const QString& text);
    // Puts the focus on the last book, or on "Kitap Aç" when there is none.
    void focusFirst();

    // The list's line for a book: its name and folder, and the mark of a
    // missing one.
    static QString lineFor(const QString& bookFile);

Q_SIGNALS:
    void openRequested();
    void newRequested();
    void guideRequested();
    void bookChosen(const QString& bookFile);

private:
    QLabel* m_problem = nullptr;
    QListWidget* m_books = nullptr;
    QPushButton* m_open = nullptr;
};
