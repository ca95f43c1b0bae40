#pragma once

#include <QTextEdit>

namespace richedit {

// The rich-text editor component: a QTextEdit that keeps its selection
// visible when it loses the focus and inserts a tab character on Tab.
class RichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit RichEdit(QWidget* parent = nullptr);
};

} // namespace richedit
