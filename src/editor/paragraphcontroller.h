#pragma once

#include <QObject>

namespace richedit {
class RichEdit;
} // namespace richedit

// The command that opens the paragraph settings dialog for the paragraphs
// the editor's selection touches.
class ParagraphController : public QObject {
    Q_OBJECT
public:
    ParagraphController(richedit::RichEdit* editor, QObject* parent);

private:
    void Paragraf1Click();

    richedit::RichEdit* Yazi;
};
