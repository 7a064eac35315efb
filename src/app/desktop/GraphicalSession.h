// Without a display Qt ends the process with advice to reinstall the application, which
// sends the user the wrong way. While the application object is made, a fatal message
// from Qt is replaced by a sentence that names what is missing.
#pragma once

#include <QtGlobal>

namespace hushmark {

class GraphicalSessionGuard final {
public:
    static constexpr const char* missingSentence =
        "Hushmark needs a graphical session. Start it from your desktop, where DISPLAY or WAYLAND_DISPLAY is set.";

    // Active from construction until destruction; meant to span the QApplication's
    // constructor. Messages that are not fatal pass on unchanged.
    GraphicalSessionGuard();
    ~GraphicalSessionGuard();
    GraphicalSessionGuard(const GraphicalSessionGuard&) = delete;
    GraphicalSessionGuard& operator=(const GraphicalSessionGuard&) = delete;

private:
    QtMessageHandler previous_;
};

} // namespace hushmark
