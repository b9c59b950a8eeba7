#include "Dialogs.h"

namespace dialogs {

namespace {

std::string gParams[4];

SInt16 be16(const UInt8* p) {
    return SInt16((p[0] << 8) | p[1]);
}

Rect readRect(const UInt8* p) {
    Rect r;
    r.top = be16(p);
    r.left = be16(p + 2);
    r.bottom = be16(p + 4);
    r.right = be16(p + 6);
    return r;
}

} // namespace

std::string paramText(int index) {
    return index >= 0 && index < 4 ? gParams[index] : "";
}

std::string substituteParamText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
            out += gParams[text[i + 1] - '0'];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool parseALRT(const UInt8* data, size_t size, AlertTemplate& out, std::string& error) {
    // Rectangle 8, item list ID 2, stages 2, then an optional position word.
    if (size < 12) {
        error = "alert template shorter than 12 bytes";
        return false;
    }
    AlertTemplate a;
    a.bounds = readRect(data);
    a.itemsID = be16(data + 8);
    a.stages = UInt16(be16(data + 10));
    if (size >= 14) {
        a.hasPosition = true;
        a.position = UInt16(be16(data + 12));
    }
    out = a;
    return true;
}

bool parseDITL(const UInt8* data, size_t size, std::vector<DialogItem>& out, std::string& error) {
    if (size < 2) {
        error = "item list shorter than its count";
        return false;
    }
    const size_t count = (UInt16(be16(data)) + 1u) & 0xFFFFu;
    std::vector<DialogItem> items;
    size_t at = 2;
    for (size_t i = 0; i < count; ++i) {
        // Placeholder 4, rectangle 8, kind 1, data length 1.
        if (at + 14 > size) {
            error = "item " + std::to_string(i + 1) + " runs past the item list";
            return false;
        }
        DialogItem item;
        item.bounds = readRect(data + at + 4);
        const UInt8 kind = data[at + 12];
        item.kind = kind & 0x7F;
        item.enabled = !(kind & 0x80);
        const size_t len = data[at + 13];
        at += 14;
        if (at + len > size) {
            error = "data of item " + std::to_string(i + 1) + " runs past the item list";
            return false;
        }
        const char* bytes = reinterpret_cast<const char*>(data + at);
        switch (item.kind) {
        case btnCtrl:
        case chkCtrl:
        case radCtrl:
        case statText:
        case editText:
            item.text.assign(bytes, len);
            break;
        case resCtrl:
        case iconItem:
        case picItem:
            if (len < 2) {
                error = "item " + std::to_string(i + 1) + " lacks its resource ID";
                return false;
            }
            item.resID = be16(data + at);
            break;
        default:
            item.extra.assign(bytes, len);
            break;
        }
        at += len + (len & 1); // data is padded to an even length
        items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
}

} // namespace dialogs

void ParamText(ConstStr255Param param0, ConstStr255Param param1, ConstStr255Param param2,
               ConstStr255Param param3) {
    ConstStr255Param params[4] = {param0, param1, param2, param3};
    for (int i = 0; i < 4; ++i)
        if (params[i])
            dialogs::gParams[i].assign(reinterpret_cast<const char*>(params[i] + 1), params[i][0]);
}
