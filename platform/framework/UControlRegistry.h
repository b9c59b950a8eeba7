// Registers the framework's control and pane classes under their class IDs.
#pragma once

class UControlRegistry {
public:
    // The controls (push, radio and standard buttons, tabs, static texts, ...).
    static void RegisterClasses();
    // The Appearance classes: the controls above and the other framework panes.
    static void RegisterAMClasses();
};
