// The settings reader on arbitrary bytes as config.xml: whatever the file
// holds, every setting stays within its limit in characters and is UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "config/AppSettings.h"
#include "config/XmlConfig.h"
#include "FuzzSupport.h"

namespace {

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

void checkField(std::string_view field, std::size_t limit) {
    QUORVALE_FUZZ_CHECK(quorvale::isValidUtf8(field), field);
    QUORVALE_FUZZ_CHECK(characterCount(field) <= limit, field);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvale;
    XmlConfig config;
    const bool loaded = config.loadBytes(std::string(reinterpret_cast<const char*>(data), size));

    AppSettings settings;
    readSettings(config, settings);
    checkField(settings.fileSeparator, separatorLimit);
    checkField(settings.clipboardSeparator, separatorLimit);
    checkField(settings.townFile, pathLimit);
    checkField(settings.streetFile, pathLimit);
    checkField(settings.subscriberFile, pathLimit);
    for (const ColumnSettings& column : settings.columns) {
        checkField(column.name, columnNameLimit);
        checkField(column.size, columnNumberLimit);
        checkField(column.index, columnNumberLimit);
    }
    checkField(settings.dataCodepage, codepageLimit);

    // The whole text of the root, the longest text a look-up can gather.
    std::string rootText;
    const bool found = config.lookup("quorvale", rootText, pathLimit);
    QUORVALE_FUZZ_CHECK(loaded || !found, "a document that failed to load has elements");
    QUORVALE_FUZZ_CHECK(config.undecodedEncoding().empty() || !loaded, "a document refused for its encoding loaded");
    checkField(rootText, pathLimit);
    return 0;
}
