#include "config/XmlConfig.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string_view>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "base/AsciiCase.h"
#include "base/CodePage.h"
#include "base/ReadableFile.h"

namespace quorvale {

namespace {

constexpr std::size_t maxComponents = 10;
constexpr std::size_t maxComponentLength = 255;

// Texts are taken as written: white space is kept, so a blank or a tab can be
// configured as a separator. parse_fragment keeps text outside the root
// element in the tree, where besideSingleRoot can see it and refuse the document.
constexpr unsigned parseOptions = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_fragment;

// A regular file is read whole, whatever its size. Anything else (a pipe, a
// device) is read only up to this size, so that a device without end such as
// /dev/zero cannot fill the memory.
constexpr std::size_t streamLimit = std::size_t{64} << 20;

bool readWholeFile(const std::string& path, std::string& bytes) {
    // A FIFO without a writer is not waited for: reading it finds its end at once.
    struct stat status {};
    int error = 0;
    const int file = openForReading(path, status, error);
    if (file < 0) {
        return false;
    }
    const bool regular = S_ISREG(status.st_mode);
    if (regular && status.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(file, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (!regular && bytes.size() > streamLimit) {
            ok = false;
            break;
        }
    }
    ::close(file);
    return ok;
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The value of the encoding pseudo-attribute of an XML declaration that opens
// an 8-bit document, or nothing.
std::string_view declaredEncoding(std::string_view bytes) {
    constexpr std::string_view opening = "<?xml";
    if (bytes.size() <= opening.size() || bytes.substr(0, opening.size()) != opening ||
        !isXmlSpace(bytes[opening.size()])) {
        return {};
    }
    const std::size_t end = bytes.find("?>");
    if (end == std::string_view::npos) {
        return {};
    }
    const std::string_view declaration = bytes.substr(0, end);
    std::size_t position = declaration.find("encoding");
    if (position == std::string_view::npos) {
        return {};
    }
    position += std::string_view("encoding").size();
    while (position < declaration.size() && isXmlSpace(declaration[position]))
        ++position;
    if (position >= declaration.size() || declaration[position] != '=') {
        return {};
    }
    ++position;
    while (position < declaration.size() && isXmlSpace(declaration[position]))
        ++position;
    if (position >= declaration.size() || (declaration[position] != '"' && declaration[position] != '\'')) {
        return {};
    }
    const char quote = declaration[position++];
    const std::size_t close = declaration.find(quote, position);
    if (close == std::string_view::npos) {
        return {};
    }
    return declaration.substr(position, close - position);
}

// The Unicode encodings, which pugixml reads by itself from the bytes.
bool isUnicodeEncoding(std::string_view name) {
    for (const std::string_view prefix : {"UTF", "UCS", "ISO-10646"}) {
        if (name.size() >= prefix.size() && equalIgnoringAsciiCase(name.substr(0, prefix.size()), prefix)) {
            return true;
        }
    }
    return false;
}

bool isAscii(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

enum class Decoding { asIs, decoded, impossible };

// An 8-bit document is decoded to UTF-8 with the code page its declaration
// names: pugixml itself knows none but ISO-8859-1 and would take the others
// for UTF-8, which drops the whole document at its first byte above 0x7F.
// A code page that does not keep the declaration's ASCII (EBCDIC, say)
// cannot be what the file was written in.
Decoding decodeDeclaredEncoding(std::string& bytes, std::string& undecoded) {
    const std::string encoding(declaredEncoding(bytes));
    if (encoding.empty() || isUnicodeEncoding(encoding)) {
        return Decoding::asIs;
    }
    if (const std::optional<CodePage> codePage = CodePage::named(encoding)) {
        std::string text = codePage->toUtf8(bytes);
        if (text.compare(0, 5, "<?xml") == 0) {
            bytes = std::move(text);
            return Decoding::decoded;
        }
    } else if (isAscii(bytes)) {
        // Every ASCII-based encoding reads these bytes alike.
        return Decoding::decoded;
    }
    undecoded = encoding;
    return Decoding::impossible;
}

// Well-formed means one root element and no text beside it. pugixml alone
// accepts several roots, and with parse_fragment it keeps outside text.
// Returns what is wrong and its offset in the parsed text (the document's
// end when there is no root); nothing when it is well-formed.
std::optional<std::pair<std::string, std::ptrdiff_t>> besideSingleRoot(const pugi::xml_document& document,
                                                                       std::size_t size) {
    int elements = 0;
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        switch (node.type()) {
            case pugi::node_element:
                if (++elements > 1) {
                    return std::pair{std::string("a second root element"), node.offset_debug()};
                }
                break;
            case pugi::node_pcdata:
                for (const char* c = node.value(); *c != '\0'; ++c) {
                    if (!isXmlSpace(*c)) {
                        return std::pair{std::string("text outside the root element"),
                                         node.offset_debug() + (c - node.value())};
                    }
                }
                break;
            case pugi::node_cdata:
                return std::pair{std::string("a CDATA section outside the root element"), node.offset_debug()};
            default:
                break;
        }
    }
    if (elements == 0) {
        return std::pair{std::string("no root element"), static_cast<std::ptrdiff_t>(size)};
    }
    return std::nullopt;
}

// pugixml passes the bytes of a UTF-8 document through unchecked and writes
// character references as it finds them, surrogates and numbers past U+10FFFF
// included. Either makes the document ill-formed. The walk is a loop, not a
// recursion, so depth does not matter. Returns the first node that holds such
// a text, or an empty node.
pugi::xml_node firstNodeNotUtf8(const pugi::xml_document& document) {
    pugi::xml_node node = document.first_child();
    while (node) {
        if (!isValidUtf8(node.name()) || !isValidUtf8(node.value())) {
            return node;
        }
        for (pugi::xml_attribute attribute = node.first_attribute(); attribute;
             attribute = attribute.next_attribute()) {
            if (!isValidUtf8(attribute.name()) || !isValidUtf8(attribute.value())) {
                return node;
            }
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
        }
        if (node) {
            node = node.next_sibling();
        }
    }
    return {};
}

pugi::xml_node firstChildElement(pugi::xml_node parent, std::string_view name) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && name == child.name()) {
            return child;
        }
    }
    return {};
}

// All text below `element` in document order, as a DOM's text content,
// cut to `limit` characters of UTF-8 without splitting one. The walk is a
// loop over the tree, not a recursion, so depth does not matter.
std::string elementText(pugi::xml_node element, std::size_t limit) {
    std::string text;
    std::size_t characters = 0;
    pugi::xml_node node = element.first_child();
    while (node) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            for (const char* c = node.value(); *c != '\0'; ++c) {
                const bool startsCharacter = (static_cast<unsigned char>(*c) & 0xC0) != 0x80;
                if (startsCharacter) {
                    if (characters == limit) {
                        return text;
                    }
                    ++characters;
                }
                text += *c;
            }
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != element && !node.next_sibling()) {
            node = node.parent();
        }
        if (node == element) {
            break;
        }
        node = node.next_sibling();
    }
    return text;
}

// The line and column of a byte offset into the parsed text (UTF-8): lines
// end at a line feed, and a column counts characters, not bytes.
XmlFault faultAt(std::string_view text, std::ptrdiff_t offset, std::string description) {
    XmlFault fault;
    fault.description = std::move(description);
    const std::size_t end = offset < 0 ? 0 : std::min(static_cast<std::size_t>(offset), text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++fault.line;
            fault.column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            ++fault.column;
        }
    }
    return fault;
}

}  // namespace

bool XmlConfig::load(const std::string& path) {
    document.reset();
    undecodedEncoding_.clear();
    fault_.reset();
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        return false;
    }
    return loadBytes(std::move(bytes));
}

bool XmlConfig::loadBytes(std::string bytes) {
    document.reset();
    undecodedEncoding_.clear();
    fault_.reset();
    pugi::xml_encoding encoding = pugi::encoding_auto;
    switch (decodeDeclaredEncoding(bytes, undecodedEncoding_)) {
        case Decoding::asIs:
            break;
        case Decoding::decoded:
            // Parsed as UTF-8 by order, pugixml pays no heed to the declaration.
            encoding = pugi::encoding_utf8;
            break;
        case Decoding::impossible:
            return false;
    }
    const pugi::xml_parse_result result = document.load_buffer(bytes.data(), bytes.size(), parseOptions, encoding);
    // The offsets of a UTF-16 or UTF-32 document are in its characters, not
    // its bytes; the line and column are then the best guess at hand.
    if (!result) {
        fault_ = faultAt(bytes, result.offset, result.description());
    } else if (const auto beside = besideSingleRoot(document, bytes.size())) {
        fault_ = faultAt(bytes, beside->second, beside->first);
    } else if (const pugi::xml_node node = firstNodeNotUtf8(document)) {
        fault_ = faultAt(bytes, node.offset_debug(), "a name or text that is not UTF-8");
    }
    if (fault_) {
        document.reset();
        return false;
    }
    return true;
}

bool XmlConfig::lookup(const std::string& keyPath, std::string& output, std::size_t limit) const {
    std::array<std::string_view, maxComponents> components;
    std::size_t count = 0;
    const std::string_view key(keyPath);
    std::size_t start = 0;
    while (start <= key.size()) {
        std::size_t end = key.find('/', start);
        if (end == std::string_view::npos) {
            end = key.size();
        }
        if (end > start) {
            if (count == maxComponents || end - start > maxComponentLength) {
                return false;
            }
            components[count++] = key.substr(start, end - start);
        }
        start = end + 1;
    }
    if (count == 0) {
        return false;
    }
    pugi::xml_node node = document;
    for (std::size_t i = 0; i < count; ++i) {
        node = firstChildElement(node, components[i]);
        if (!node) {
            return false;
        }
    }
    output = elementText(node, limit);
    return true;
}

}  // namespace quorvale
