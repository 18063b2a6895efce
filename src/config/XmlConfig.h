#pragma once
// Answers one question about config.xml: the text of the element reached by a
// slash-separated path of element names, following the first match at each step.

#include <cstddef>
#include <string>

#include <pugixml.hpp>

namespace quorvale {

class XmlConfig {
public:
    XmlConfig() = default;
    virtual ~XmlConfig() = default;
    XmlConfig(const XmlConfig&) = delete;
    XmlConfig& operator=(const XmlConfig&) = delete;

    // Loads the whole document. False when the file is missing, unreadable or
    // not well-formed; the document then has no elements.
    bool load(const std::string& path);

    // The same from the file's bytes, as load() reads them.
    bool loadBytes(std::string bytes);

    // Copies at most `limit` characters of the element's text into `output`.
    // False, with `output` unchanged, when the path cannot be followed.
    bool lookup(const std::string& keyPath, std::string& output, std::size_t limit) const;

private:
    pugi::xml_document document;
};

}  // namespace quorvale
