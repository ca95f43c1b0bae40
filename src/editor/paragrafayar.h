#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;
class QSpinBox;

namespace richedit {
class ParagraphAttributes;
}

// The paragraph settings dialog: indents, alignment and spacing of the
// paragraphs in the editor's selection, in whole points. Made and freed for
// each use by EditParagraphAttributes.
class TParagraf : public QDialog {
    Q_OBJECT
public:
    // On an editor engine without paragraph spacing the spacing group is
    // disabled.
    explicit TParagraf(QWidget* parent = nullptr, bool extendedEngine = true);

    void LoadFromParagraph(const richedit::ParagraphAttributes& paragraph);
    void ApplyToParagraph(richedit::ParagraphAttributes& paragraph);

    QGroupBox* IndentBox = nullptr;
    QSpinBox* LeftIndent = nullptr;
    QSpinBox* RightIndent = nullptr;
    QSpinBox* FirstIndent = nullptr;
    QGroupBox* Alignment = nullptr;
    QGroupBox* SpacingBox = nullptr;
    QSpinBox* SpaceBefore = nullptr;
    QSpinBox* SpaceAfter = nullptr;
    QSpinBox* LineSpacing = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // The selected alignment item (0 "Sol", 1 "Sağ", 2 "Orta"), -1 for none.
    int alignmentIndex() const;
    void setAlignmentIndex(int index);

private:
    void FormCreate(bool extendedEngine);

    QButtonGroup* m_alignment = nullptr;
    int m_loadedAlignment = 0;
};

// Shows the dialog for the paragraph attributes and writes its values back
// when the user confirms; returns whether the user confirmed.
bool EditParagraphAttributes(richedit::ParagraphAttributes& paragraph, QWidget* parent = nullptr);
