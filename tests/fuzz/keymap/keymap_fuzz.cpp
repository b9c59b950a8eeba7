// PP_KEYMAP comes from the environment: any bytes give a table or a refusal.
#include <Events.h>
#include <KeyTable.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    display::KeyTable t;
    std::string why;
    bool ok = t.parse(std::string_view(reinterpret_cast<const char*>(data), size), &why);
    if (!ok && why.empty())
        std::abort(); // a refusal always says why
    const UInt16 allowed = controlKey | shiftKey | optionKey | cmdKey | alphaLock;
    if (t.macModifiers(0x1F) & ~allowed)
        std::abort();
    return 0;
}
