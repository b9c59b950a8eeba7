// Which class a layout's class ID builds. TRegistrar<T>::Register files T under
// T::class_ID; UReanimator looks the IDs up when it builds a layout.
#pragma once

#include <MacTypes.h>

#include <functional>
#include <type_traits>

class LStream;
class LPane;
class LAttachment;

typedef void* (*ClassCreatorFunc)(LStream* inStream);

// What a class creator made: a pane or an attachment (exactly one is set).
struct PP_Created {
    LPane* pane = nullptr;
    LAttachment* attachment = nullptr;
};

class URegistrar {
public:
    // A plain creator; what it returns is taken as an LPane.
    static void RegisterClass(ClassIDT inClassID, ClassCreatorFunc inCreatorFunc);
    static void RegisterCreator(ClassIDT inClassID, std::function<PP_Created(LStream*)> inCreator);
    static Boolean IsRegistered(ClassIDT inClassID);
    // Builds an object of the class; the framework's exception for an unknown ID.
    static PP_Created CreateObject(ClassIDT inClassID, LStream* inStream);
    static void UnregisterAll();
};

template <class T> class TRegistrar {
public:
    static void Register() {
        URegistrar::RegisterCreator(ClassIDT(T::class_ID), [](LStream* inStream) {
            PP_Created made;
            T* object = CreateFromStream(inStream);
            if constexpr (std::is_base_of_v<LPane, T>)
                made.pane = object;
            else
                made.attachment = object;
            return made;
        });
    }
    static T* CreateFromStream(LStream* inStream) { return new T(inStream); }
};
