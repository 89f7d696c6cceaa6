/*
 * Escapes text for XML in a single pass over its bytes, appending to the caller's string or
 * returning a new one; an '&' that an entity brings in is never escaped again.
 */
#include "core/text/xml_text.h"

#include <cstdio>

void append_xml_escaped(std::string& xml, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&':
            xml += "&amp;";
            break;
        case '<':
            xml += "&lt;";
            break;
        case '>':
            xml += "&gt;";
            break;
        case '"':
            xml += "&quot;";
            break;
        case '\'':
            xml += "&apos;";
            break;
        case '\n':
            xml += "&#10;";
            break;
        default:
            // The cast keeps UTF-8 bytes from 0x80 up out of this branch where char is signed;
            // they are copied unchanged.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                // XML 1.0 cannot carry these at all, not even as references.
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
                xml += hex;
            } else {
                xml += c;
            }
        }
    }
}

std::string xml_escaped(std::string_view text)
{
    std::string xml;
    // A lower bound: each byte yields at least one character.
    xml.reserve(text.size());
    append_xml_escaped(xml, text);
    return xml;
}
