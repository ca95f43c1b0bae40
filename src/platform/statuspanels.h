#pragma once

#include <QString>

namespace platform {

// The main window's status bar as the subsystems write to it: four text
// panels, 0 the record counter, 1 the record number, 2 hints and progress,
// 3 the date.
class StatusPanels {
public:
    virtual ~StatusPanels() = default;
    virtual QString panelText(int index) const = 0;
    virtual void setPanelText(int index, const QString& text) = 0;
};

} // namespace platform
