// The scriptable-object side of the application; nothing is scriptable here.
#pragma once

#include <LAttachable.h>

class LModelObject : public virtual LAttachable {
public:
    LModelObject() = default;
};
