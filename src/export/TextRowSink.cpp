/*
 * Writes rows as lines of text in which special characters inside cells show as escapes. The
 * constructor completes the byte table and renders the separator with it. After that appendCells()
 * sends cells through appendText(), which replaces line breaks by blanks and leaves the text
 * between them to the base's appendCell().
 */
#include "export/TextRowSink.h"

#include <cstddef>

#include "base/HexByte.h"
#include "export/ExportLine.h"

namespace quorvale {

namespace {

bool isControl(char16_t character) {
    return (character < 0x20 && character != u'\t') || (character >= 0x7F && character <= 0x9F);
}

std::string escapeOf(char16_t character) {
    std::string escape = "\\x";
    appendHexByte(escape, static_cast<unsigned char>(character));
    return escape;
}

}  // namespace

TextRowSink::TextRowSink(std::string& out, const CodePage& codePage, std::string_view separator,
                         const RowColumns& columns)
    : StructuredRowSink(out, codePage, columns) {
    for (std::size_t byte = 0; byte < lineBreak_.size(); ++byte) {
        const char16_t character = codePage.toUnicode(static_cast<unsigned char>(byte));
        carriageReturn_[byte] = character == u'\r';
        lineFeed_[byte] = character == u'\n';
        lineBreak_[byte] = carriageReturn_[byte] || lineFeed_[byte];
        // Line breaks get no escape, since appendText() takes them out before the table is used.
        if (isControl(character) && !lineBreak_[byte]) {
            escapeCharacter(character, escapeOf(character));
        }
    }
    escapeCharacter(u'\\', "\\\\");
    // The separator goes through the same rules, written once here.
    const std::size_t start = out_.size();
    // out_ serves as scratch space and is cut back to its old length. This must come before the
    // first character gets its escape: a separator ; stays ; here, while a ; in a cell becomes
    // \x3B.
    appendText(separator);
    separator_ = out_.substr(start);
    out_.resize(start);
    // A cell that holds the separator's first character stays one field for
    // a reader that splits at the separator, unless a rule above already
    // escapes the character.
    if (!separator.empty()) {
        const auto first = static_cast<unsigned char>(separator.front());
        const char16_t character = codePage.toUnicode(first);
        if (!isControl(character) && !lineBreak_[first] && character != u'\\') {
            escapeCharacter(character, character <= 0xFF ? escapeOf(character) : escapeOf(first));
        }
    }
}

void TextRowSink::appendText(std::string_view bytes) {
    // The whole text is cut before it is split; appendCell() applies the cut just to the single
    // pieces.
    bytes = exportCell(bytes);
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!lineBreak_[byte]) {
            continue;
        }
        appendCell(bytes.substr(start, i - start));
        out_ += ' ';
        // CR LF counts as one break and gives one blank, but LF CR gives two.
        if (carriageReturn_[byte] && i + 1 < bytes.size() && lineFeed_[static_cast<unsigned char>(bytes[i + 1])]) {
            ++i;
        }
        start = i + 1;
    }
    appendCell(bytes.substr(start));
}

void TextRowSink::appendCells(std::span<const std::string_view> cells) {
    appendLine(number(), cells, separator_, "\n", [&](std::string_view cell) { appendText(cell); });
}

}  // namespace quorvale
