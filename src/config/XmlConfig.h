#pragma once
// Answers one question about config.xml: the text of the element reached by a
// slash-separated path of element names, following the first match at each step.

#include <cstddef>
#include <optional>
#include <string>

#include <pugixml.hpp>

namespace quorvale {

// Where and why a document is not well-formed: its line and column (from 1,
// the column counted in characters) and what is wrong there.
struct XmlFault {
    std::size_t line = 1;
    std::size_t column = 1;
    std::string description;
};

class XmlConfig {
public:
    XmlConfig() = default;
    virtual ~XmlConfig() = default;
    XmlConfig(const XmlConfig&) = delete;
    XmlConfig& operator=(const XmlConfig&) = delete;

    // Loads the whole document. False when the file is missing, unreadable or
    // not well-formed; the document then has no elements.
    bool load(const std::string& path);

    // The same from the file's bytes, as load() reads them. An 8-bit document
    // is decoded with the single-byte code page its XML declaration names.
    bool loadBytes(std::string bytes);

    // The encoding that the last document loaded declares when no code page
    // here can decode it, so that it was refused; empty otherwise.
    const std::string& undecodedEncoding() const { return undecodedEncoding_; }

    // Why the last document loaded is not well-formed XML, when it was read
    // (not missing, not unreadable, its encoding decoded) and is not.
    const std::optional<XmlFault>& fault() const { return fault_; }

    // Copies at most `limit` characters of the element's text into `output`.
    // False, with `output` unchanged, when the path cannot be followed.
    bool lookup(const std::string& keyPath, std::string& output, std::size_t limit) const;

private:
    pugi::xml_document document;
    std::string undecodedEncoding_;
    std::optional<XmlFault> fault_;
};

}  // namespace quorvale
