// What a program's code relies on in its layouts, in the form that each program's ID
// header lists it: the panes the code finds by ID, with the class it takes them as, and
// the program's own classes, which the test that builds every layout stands in for with
// the framework class they derive from. A program's resource sources keep plain numbers;
// that test ties them to the header by building each layout and looking for these panes.
#pragma once

#include <MacTypes.h>

// Pane `pane` of layout `layout`, as the code finds it.
struct FoundPane {
    ResIDT layout;
    PaneIDT pane;
    // The framework class the code takes it as; "" when any pane does (it sets a text).
    const char* className;
    // For a control the code listens to: the message it must broadcast; 0 when unused.
    MessageT message = 0;
};

// One of the program's own class IDs and the framework class that builds it in a test
// that links none of the program's code.
struct OwnClass {
    ClassIDT classID;
    ClassIDT frameworkClassID;
};
