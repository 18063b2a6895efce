/*
 * Converts between the data files' bytes and Qt or UTF-8 text. The constructors pick the code page
 * once, and the conversions then branch on whether there is one: with a page its table decides,
 * without one Latin-1 rules apply, where byte and code point are the same number.
 */
#include "ui/DataText.h"

#include "base/TypedText.h"

namespace quorvale {

namespace {

// An unknown name falls back to the default page; the result is still empty when that one cannot
// be had either.
std::optional<CodePage> codePageOrDefault(std::string_view name) {
    std::optional<CodePage> page = CodePage::named(name);
    if (!page) {
        page = CodePage::named(defaultDataCodepage);
    }
    return page;
}

// Without a code page table the data is Latin-1: the first character it has no byte for.
std::optional<char32_t> firstBeyondLatin1(const QString& text) {
    for (const QChar character : text) {
        // For example, U+00E9 fits in one byte and passes, while U+20AC is above 0xFF and is
        // returned.
        if (character.unicode() > 0xFF) {
            return character.unicode();
        }
    }
    return std::nullopt;
}

}  // namespace

DataText::DataText(const AppSettings& settings) : codePage_(codePageOrDefault(dataCodepageName(settings))) {}

DataText::DataText(std::string_view codePageName) : codePage_(codePageOrDefault(codePageName)) {}

QString DataText::decode(std::string_view bytes) const {
    if (!codePage_) {
        // Without any code page table the bytes are shown as ISO-8859-1.
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    // Each byte becomes exactly one QChar, so the length is known beforehand; the loop must fill
    // every position, as the text starts uninitialized.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        *out++ = QChar(codePage_->toUnicode(static_cast<unsigned char>(byte)));
    }
    return text;
}

std::string DataText::decodeToUtf8(std::string_view bytes) const {
    if (!codePage_) {
        return decode(bytes).toStdString();
    }
    return codePage_->toUtf8(bytes);
}

bool DataText::encode(const QString& text, std::string& bytes) const {
    if (!codePage_) {
        // Tested first because toLatin1() does not report characters it cannot convert; on false,
        // `bytes` keeps its old content.
        if (firstBeyondLatin1(text)) {
            return false;
        }
        bytes = text.toLatin1().toStdString();
        return true;
    }
    return codePage_->fromUtf8(text.toStdString(), bytes);
}

bool DataText::holds(QChar character) const {
    std::string bytes;
    return encode(QString(character), bytes);
}

std::optional<char32_t> DataText::firstLacking(std::string_view utf8) const {
    if (!codePage_) {
        return firstBeyondLatin1(QString::fromStdString(std::string(utf8)));
    }
    return firstUnwritable(utf8, *codePage_);
}

QString DataText::name() const {
    return codePage_ ? QString::fromStdString(codePage_->name()) : QStringLiteral("ISO-8859-1");
}

}  // namespace quorvale
