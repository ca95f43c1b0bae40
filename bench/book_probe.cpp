// Measures, inside one running main window on the book in the current
// folder, what a user waits for on big pages and big topics. Prints one line
// per figure: "name milliseconds" (the median of the repetitions).
//
//   book_probe pages BYTES...   for each big page (see bigbook.h): a click on
//                               its node in the tree until the page is shown;
//                               Qt building the same document through
//                               QTextCursor and showing it; storing the page
//                               after a one-letter change.
//   book_probe expand           on a book whose first topic holds all pages:
//                               expanding that topic, clicking a subtopic in
//                               it, and the End key (the last subtopic);
//                               then the same topic in a tree filled as a
//                               big book is, whose subtopic nodes are made
//                               when the topic is first opened: that first
//                               Right key, and a click on a subtopic after it.
//
// Options: --reps N (default 5).

#include "app/kitap.h"
#include "book/topictree.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "platform/application.h"
#include "platform/programpaths.h"
#include "rtf/rtf.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

int reps = 5;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Runs prepare (untimed) and then step (timed), reps times; the median.
double measure(const std::function<void()>& prepare, const std::function<void()>& step) {
    std::vector<double> times;
    for (int i = 0; i < reps; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

void print(const char* name, double ms) {
    std::printf("%s %.2f\n", name, ms);
    std::fflush(stdout);
}

QTreeView* treeOf(TForm1& form) {
    return form.findChild<QTreeView*>(QStringLiteral("TreeView1"));
}

QModelIndex childNamed(QTreeView* tree, const QModelIndex& parent, const QString& text) {
    QAbstractItemModel* model = tree->model();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data().toString() == text)
            return index;
    }
    return {};
}

// What the user sees once an event was handled: posted work done, the
// visible part painted.
void settle(QWidget* widget) {
    QCoreApplication::processEvents();
    widget->repaint();
}

void click(QTreeView* tree, const QModelIndex& index) {
    tree->scrollTo(index);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
}

// Builds a copy of the document through QTextCursor the way a Qt program
// would: block by block, one insert per run of equal format.
QTextDocument* buildThroughCursor(const QTextDocument* source) {
    auto* doc = new QTextDocument;
    doc->setDefaultFont(source->defaultFont());
    QTextCursor cursor(doc);
    QHash<const QTextList*, QTextList*> lists;
    bool firstBlock = true;
    for (QTextBlock block = source->begin(); block.isValid(); block = block.next()) {
        // A list item's format names its list in the source document.
        QTextBlockFormat blockFormat = block.blockFormat();
        blockFormat.setObjectIndex(-1);
        if (firstBlock) {
            cursor.setBlockFormat(blockFormat);
            cursor.setBlockCharFormat(block.charFormat());
            firstBlock = false;
        } else {
            cursor.insertBlock(blockFormat, block.charFormat());
        }
        if (const QTextList* list = block.textList()) {
            if (QTextList* made = lists.value(list))
                made->add(cursor.block());
            else
                lists.insert(list, cursor.createList(list->format()));
        }
        for (auto it = block.begin(); !it.atEnd(); ++it)
            cursor.insertText(it.fragment().text(), it.fragment().charFormat());
    }
    return doc;
}

int pages(TForm1& form, const QStringList& sizes) {
    QTreeView* tree = treeOf(form);
    const QModelIndex big = childNamed(tree, {}, QStringLiteral("Büyük sayfalar"));
    const auto small = [tree] { return tree->model()->index(0, 0, tree->model()->index(0, 0)); };
    if (!big.isValid() || !small().isValid())
        return 1;
    tree->expand(big);
    auto* yazi = form.Yazi;
    QTextEdit qtEdit;
    qtEdit.resize(yazi->size());
    qtEdit.show();
    if (!QTest::qWaitForWindowExposed(&qtEdit))
        return 1;
    for (const QString& size : sizes) {
        const QByteArray tag = size.toLatin1();
        const QString name = QStringLiteral("Sayfa %1").arg(size);
        const auto node = [&] {
            return childNamed(tree, childNamed(tree, {}, QStringLiteral("Büyük sayfalar")), name);
        };
        if (!node().isValid())
            return 1;
        // The tree click: from a small page to the big one, until shown.
        const double show = measure(
            [&] {
                click(tree, small());
                settle(yazi->viewport());
                tree->scrollTo(node());
            },
            [&] {
                click(tree, node());
                settle(yazi->viewport());
            });
        print(QByteArray("switch_" + tag).constData(), show);
        // The same document built by Qt alone.
        QTextDocument source;
        rtf::read(form.Table1->fieldValue(QStringLiteral("Aciklama")).toByteArray(), &source);
        std::vector<QTextDocument*> built;
        const double qt = measure([] {},
                                  [&] {
                                      QTextDocument* doc = buildThroughCursor(&source);
                                      qtEdit.setDocument(doc);
                                      settle(qtEdit.viewport());
                                      built.push_back(doc);
                                  });
        qtEdit.setDocument(new QTextDocument(&qtEdit));
        qDeleteAll(built);
        print(QByteArray("qtcursor_" + tag).constData(), qt);
        // Reading alone, into a document no view shows.
        const QByteArray bytes = form.Table1->fieldValue(QStringLiteral("Aciklama")).toByteArray();
        const double read = measure([] {},
                                    [&] {
                                        QTextDocument doc;
                                        rtf::read(bytes, &doc);
                                    });
        print(QByteArray("read_" + tag).constData(), read);
        // Storing the page after a one-letter change.
        const double post = measure(
            [&] {
                if (!(form.Table1->fieldText(QStringLiteral("Altkonu")) == name))
                    click(tree, node());
                yazi->setFocus();
                QTest::keyClick(yazi, Qt::Key_A);
                // The record actions follow the table when the program goes idle.
                platform::Application::instance()->doIdle();
            },
            [&] { form.DataSetPost1->trigger(); });
        print(QByteArray("post_" + tag).constData(), post);
    }
    return 0;
}

int expand(TForm1& form) {
    QTreeView* tree = treeOf(form);
    const QModelIndex topic = tree->model()->index(0, 0);
    if (!topic.isValid())
        return 1;
    print("children", tree->model()->rowCount(topic));
    const double open = measure(
        [&] {
            tree->collapse(topic);
            click(tree, topic);
            settle(tree->viewport());
        },
        [&] {
            QTest::keyClick(tree, Qt::Key_Right);
            settle(tree->viewport());
        });
    print("expand", open);
    int row = 0;
    const double choose = measure(
        [&] {
            row = (row + 7) % 20;
            tree->scrollTo(tree->model()->index(row, 0, topic));
            settle(tree->viewport());
        },
        [&] {
            click(tree, tree->model()->index(row, 0, topic));
            settle(form.Yazi->viewport());
        });
    print("click_subtopic", choose);
    const double last = measure(
        [&] {
            click(tree, tree->model()->index(0, 0, topic));
            settle(form.Yazi->viewport());
        },
        [&] {
            QTest::keyClick(tree, Qt::Key_End);
            settle(form.Yazi->viewport());
        });
    print("end_key", last);

    // The same names in a tree of its own, filled as at start-up.
    struct Name {
        QString topic, subtopic;
        qint64 bookmark;
    };
    std::vector<Name> names;
    data::BookTable* table = form.Table1;
    table->disableControls();
    for (table->first(); !table->eof(); table->next())
        names.push_back({table->fieldText(QStringLiteral("Konu")),
                         table->fieldText(QStringLiteral("Altkonu")), table->bookmark()});
    table->enableControls();
    std::unique_ptr<TopicTree> lazy;
    const auto fresh = [&] {
        lazy = std::make_unique<TopicTree>();
        lazy->resize(300, 800);
        lazy->beginFill(qsizetype(names.size()));
        for (const Name& name : names)
            lazy->fillPage(name.topic, name.subtopic, name.bookmark);
        lazy->endFill();
        lazy->show();
        QTest::qWaitForWindowExposed(lazy.get());
        lazy->setCurrentItem(lazy->topLevelItem(0));
        lazy->setFocus();
        settle(lazy->viewport());
    };
    // The very first opening finds no memory left by earlier trees.
    fresh();
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(lazy.get(), Qt::Key_Right);
    settle(lazy->viewport());
    print("expand_unopened_first", double(timer.nsecsElapsed()) / 1e6);
    const double firstOpen = measure(fresh, [&] {
        QTest::keyClick(lazy.get(), Qt::Key_Right);
        settle(lazy->viewport());
    });
    print("expand_unopened", firstOpen);
    const double openAndClick = measure(fresh, [&] {
        QTest::keyClick(lazy.get(), Qt::Key_Right);
        settle(lazy->viewport());
        click(lazy.get(), lazy->model()->index(5, 0, lazy->model()->index(0, 0)));
        settle(lazy->viewport());
    });
    print("expand_unopened_click", openAndClick);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    platform::Application app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const int repsAt = int(args.indexOf(QStringLiteral("--reps")));
    if (repsAt >= 0 && repsAt + 1 < args.size()) {
        reps = std::max(1, args[repsAt + 1].toInt());
        args.remove(repsAt, 2);
    }
    if (args.isEmpty())
        return 2;
    setIniFileNameForTests(QDir::current().filePath(QStringLiteral("Sarmalkent.ini")));
    TForm1 form;
    form.resize(1200, 800);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    QCoreApplication::processEvents();
    const QString mode = args.takeFirst();
    if (mode == QLatin1String("pages"))
        return pages(form, args);
    if (mode == QLatin1String("expand"))
        return expand(form);
    return 2;
}
