/*
 * Keeps the four alert parameter texts, puts them into strings, and decodes alert templates and
 * item lists from big-endian resource bytes. ParamText writes the texts to an array that lasts
 * between calls, and substituteParamText reads them when it runs, so they must be set beforehand.
 * The two parsers do not touch those texts: markers in an item's text stay until someone
 * substitutes them. Each parser fills a local result and hands it over only on success, so a
 * failure leaves the caller's output as it was.
 */
#include "Dialogs.h"

#include <BigEndian.h>

namespace dialogs {

namespace {

std::string gParams[4];

// The rectangle at the reader's position.
Rect readRect(support::BigEndianReader in) {
    Rect r;
    r.top = in.i16();
    r.left = in.i16();
    r.bottom = in.i16();
    r.right = in.i16();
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
            // The inserted text is not scanned again, so a ^1 inside parameter 0 stays as it is.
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
    support::BigEndianReader in(data, size);
    AlertTemplate a;
    a.bounds = readRect(in);
    // Steps over the rectangle, which readRect read through a copy of the reader.
    in.skip(8);
    a.itemsID = in.i16();
    a.stages = in.u16();
    if (size >= 14) {
        a.hasPosition = true;
        a.position = in.u16();
    }
    out = a;
    return true;
}

bool parseDITL(const UInt8* data, size_t size, std::vector<DialogItem>& out, std::string& error) {
    if (size < 2) {
        error = "item list shorter than its count";
        return false;
    }
    support::BigEndianReader in(data, size);
    // The list stores its count minus one. 0 means one item, and 0xFFFF wraps round to an empty
    // list.
    const size_t count = (in.u16() + 1u) & 0xFFFFu;
    std::vector<DialogItem> items;
    size_t at = 2;
    for (size_t i = 0; i < count; ++i) {
        // Placeholder 4, rectangle 8, kind 1, data length 1.
        if (at + 14 > size) {
            error = "item " + std::to_string(i + 1) + " runs past the item list";
            return false;
        }
        DialogItem item;
        item.bounds = readRect(in.at(at + 4));
        const UInt8 kind = data[at + 12];
        // The top bit marks a disabled item: 0x84 is a button (4) that is disabled.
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
            item.resID = in.at(at).i16();
            break;
        default:
            item.extra.assign(bytes, len);
            break;
        }
        // A length of 5 advances by 6. The last item may lack its padding byte, since bounds are
        // checked again only if another item follows.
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
