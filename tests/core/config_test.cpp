/*
 * Checks how a configuration document becomes AppSettings, and what is reported when it cannot be
 * used. Most tests write bytes into a temporary directory, read them with readSettings or
 * readSettingsFile, and flatten the result into a map of the non-empty fields, so that one
 * comparison catches missing and unwanted values alike. Small builders assemble the XML, and
 * tables of named cases vary lengths, encodings, nesting and malformed input. Further tests use
 * XmlConfig directly for the place of the first fault, for lookup by a slash-separated key, and
 * for a later load replacing what an earlier one left.
 */
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/TempFile.h"
#include "config/AppSettings.h"
#include "config/XmlConfig.h"

namespace quorvale {
namespace {

using Fields = std::map<std::string, std::string>;

// The settings that are not empty, by field name.
Fields nonEmptyFields(const AppSettings& settings) {
    // Leaving out empty values keeps the expected maps short, but a field set to an empty string
    // then looks like one never touched. A test that needs the difference has to compare the
    // members themselves.
    Fields fields;
    const auto add = [&](const std::string& name, const std::string& value) {
        if (!value.empty()) {
            fields[name] = value;
        }
    };
    add("fileSeparator", settings.fileSeparator);
    add("clipboardSeparator", settings.clipboardSeparator);
    add("townFile", settings.townFile);
    add("streetFile", settings.streetFile);
    add("subscriberFile", settings.subscriberFile);
    // Columns count from one in the XML and from zero in the array, so columns[0] is reported as
    // "column1.name", "column1.size" and "column1.index".
    for (std::size_t i = 0; i < settings.columns.size(); ++i) {
        const std::string column = "column" + std::to_string(i + 1) + ".";
        add(column + "name", settings.columns[i].name);
        add(column + "size", settings.columns[i].size);
        add(column + "index", settings.columns[i].index);
    }
    add("dataCodepage", settings.dataCodepage);
    add("countryCode", settings.countryCode);
    return fields;
}

// Starts from a new directory and default settings, so the result depends on the given bytes
// alone. The file has to be called config.xml, because readSettings is given only the directory.
Fields readConfig(std::string_view bytes) {
    testing::TempDir dir;
    dir.write("config.xml", bytes);
    AppSettings settings;
    readSettings(dir.path().string(), settings);
    return nonEmptyFields(settings);
}

// Wraps the body in the root element that the keys start from; a document with a differently named
// root yields no settings.
std::string quorvale(std::string_view body) { return "<quorvale>" + std::string(body) + "</quorvale>"; }

// The element name has to stay spelled "seperator", as the reader matches names exactly. Both
// elements are written even for an empty argument, which gives a key that is present but empty,
// not a missing one.
std::string separators(std::string_view file, std::string_view clipboard) {
    return "<export><file><seperator>" + std::string(file) + "</seperator></file><clipboard><seperator>" +
           std::string(clipboard) + "</seperator></clipboard></export>";
}

// The last argument goes inside the data element but after the location element, which is where
// the codepage key belongs.
std::string locations(std::string_view town, std::string_view street, std::string_view subscriber,
                      std::string_view beside = "") {
    return "<data><location><town.txt>" + std::string(town) + "</town.txt><street.txt>" + std::string(street) +
           "</street.txt><subscriber.txt>" + std::string(subscriber) + "</subscriber.txt></location>" +
           std::string(beside) + "</data>";
}

std::string listview(std::string_view columns) {
    return "<interface><listview>" + std::string(columns) + "</listview></interface>";
}

// All three children are written, so an empty argument gives an empty element. A case that needs a
// column with a child missing spells out its XML by hand.
std::string column(int number, std::string_view name, std::string_view size, std::string_view index) {
    const std::string tag = "column" + std::to_string(number);
    return "<" + tag + "><name>" + std::string(name) + "</name><size>" + std::string(size) + "</size><index>" +
           std::string(index) + "</index></" + tag + ">";
}

// Shared by fullBody and fullFields, so the document and its expected result cannot drift apart in
// the titles. Column n has the title at n - 1.
const char* const columnTitles[] = {"Phone", "Name", "Street", "No", "Postalcode", "Town"};

// Each column gets its own size and index, so values taken from the wrong column show up: column 1
// has size 41 and index 5, column 6 has size 46 and index 0.
std::string fullBody() {
    std::string columns;
    for (int n = 1; n <= 6; ++n) {
        columns += column(n, columnTitles[n - 1], std::to_string(40 + n), std::to_string(6 - n));
    }
    return separators(";", "|") +
           locations("/srv/dir/towns.txt", "/srv/dir/streets.txt", "/srv/dir/subs.txt",
                     "<codepage>ISO-8859-15</codepage>") +
           listview(columns);
}

// Has to follow the same formulas as fullBody. The codepage that fullBody also writes is not in
// here; the case using both adds it.
Fields fullFields() {
    Fields fields{{"fileSeparator", ";"},
                  {"clipboardSeparator", "|"},
                  {"townFile", "/srv/dir/towns.txt"},
                  {"streetFile", "/srv/dir/streets.txt"},
                  {"subscriberFile", "/srv/dir/subs.txt"}};
    for (int n = 1; n <= 6; ++n) {
        const std::string prefix = "column" + std::to_string(n) + ".";
        fields[prefix + "name"] = columnTitles[n - 1];
        fields[prefix + "size"] = std::to_string(40 + n);
        fields[prefix + "index"] = std::to_string(6 - n);
    }
    return fields;
}

// Puts the byte order mark first and then splits each unit into two bytes. U+20AC is written as 20
// AC in big-endian order and as AC 20 in little-endian order. Bytes are appended one at a time, so
// the zero bytes of ASCII characters are kept.
std::string utf16WithBom(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// The euro sign has a high byte that is not zero, so it checks both halves of a unit, where ASCII
// text checks only the low one. The declaration names UTF-16 without a byte order, which the mark
// then has to settle.
const std::u16string utf16Document =
    u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><quorvale><export><file><seperator>\u00E9\u20AC</seperator></file>"
    u"</export><data><location><town.txt>/d\u00F6rfer/stra\u00DFe.txt</town.txt></location></data></quorvale>";

std::string eightBitDocument(std::string_view declaration) {
    // The bytes 80, 8A and 9F are control characters in ISO-8859-1 but the euro sign and two
    // accented letters in windows-1252, so the result shows which table was used. The literal is
    // broken after \xDF because the following "e" is a hexadecimal digit and would be taken into
    // the escape.
    return "<?xml version=\"1.0\" " + std::string(declaration) + "?>" +
           quorvale(
               "<export><file><seperator>\xE9\x80\x81</seperator></file></export>"
               "<data><location><town.txt>/d\xF6rfer/stra\xDF"
               "e.txt</town.txt></location></data>"
               "<interface><listview><column1><name>\x8A\x9F\xFF</name></column1></listview></interface>");
}

// The name also becomes part of the test's name, so it has to be unique and made of letters,
// digits and underscores. An empty expected map means that no setting may be taken from the
// document.
struct SettingsCase {
    std::string name;
    std::string xml;
    Fields expected;
};

// Each row pairs a whole document with every field it should set. The groups cover the length
// limits, which of several equal elements counts, exact matching of names, white space, text
// assembled from children and references, documents that are not well-formed, and the encodings. A
// malformed document expects an empty map even where complete settings come before the fault.
std::vector<SettingsCase> settingsCases() {
    // Paths, column names and the codepage keep at most 255 characters, separators 3, and sizes
    // and indexes 5. These strings fill the long limits exactly; the rows for one past the limit
    // add a single character, which has to disappear.
    const std::string a255(255, 'a');
    const std::string n255(255, 'n');
    const std::string c255(255, 'c');
    // 255 characters but 510 bytes in UTF-8, so a limit that counted bytes would cut this text
    // although it fits.
    const std::string e255 = [] {
        std::string text;
        for (int i = 0; i < 255; ++i)
            text += "\u00E9";
        return text;
    }();
    Fields fullWithCodepage = fullFields();
    fullWithCodepage["dataCodepage"] = "ISO-8859-15";
    // The bytes F6 and DF mean the same letters in ISO-8859-1 and windows-1252, so the rows for
    // both encodings expect this path.
    const std::string windows1252Town = "/d\u00F6rfer/stra\u00DFe.txt";

    // Some rows follow from how a key is resolved. Each step takes the first element of that name,
    // with no second try: if the first export has only a clipboard, a file separator in a second
    // export is not found. The text of an element includes that of its descendants, so
    // a<b>b<c>c</c></b>d reads as "abcd" and is then cut to "abc". A limit counts code points: of
    // four characters the last, an emoji, is dropped whole and not split into bytes.
    return {
        {"full_key_table", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + quorvale(fullBody()) + "\n",
         fullWithCodepage},
        {"indented_document",
         "<?xml version=\"1.0\"?>\n<quorvale>\n  <export>\n    <file>\n"
         "      <seperator>;</seperator>\n    </file>\n  </export>\n</quorvale>\n",
         {{"fileSeparator", ";"}}},
        {"limits_at_capacity",
         quorvale(separators("abc", "xyz") + locations(a255, a255, a255, "<codepage>" + c255 + "</codepage>") +
                  listview(column(1, n255, "12345", "54321"))),
         {{"fileSeparator", "abc"},
          {"clipboardSeparator", "xyz"},
          {"townFile", a255},
          {"streetFile", a255},
          {"subscriberFile", a255},
          {"column1.name", n255},
          {"column1.size", "12345"},
          {"column1.index", "54321"},
          {"dataCodepage", c255}}},
        {"limits_one_past",
         quorvale(separators("abcd", "wxyz") +
                  locations(a255 + "b", a255 + "b", a255 + "b", "<codepage>" + c255 + "d</codepage>") +
                  listview(column(1, n255 + "o", "123456", "654321"))),
         {{"fileSeparator", "abc"},
          {"clipboardSeparator", "wxy"},
          {"townFile", a255},
          {"streetFile", a255},
          {"subscriberFile", a255},
          {"column1.name", n255},
          {"column1.size", "12345"},
          {"column1.index", "65432"},
          {"dataCodepage", c255}}},
        {"limits_count_characters_not_bytes",
         quorvale(separators("\u00FC\u20AC\u00E9\U0001F600", "a\u20AC") +
                  locations(std::string(254, 'a') + "\u00E9\u00E9", e255 + "\u00E9", "\U0001F600") +
                  listview(column(1, "", "\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16", ""))),
         {{"fileSeparator", "\u00FC\u20AC\u00E9"},
          {"clipboardSeparator", "a\u20AC"},
          {"townFile", std::string(254, 'a') + "\u00E9"},
          {"streetFile", e255},
          {"subscriberFile", "\U0001F600"},
          {"column1.size", "\uFF11\uFF12\uFF13\uFF14\uFF15"}}},
        {"file_seperator_only_under_the_first_export",
         quorvale("<export><clipboard><seperator>|</seperator></clipboard></export>"
                  "<export><file><seperator>;</seperator></file></export>"),
         {{"clipboardSeparator", "|"}}},
        {"codepage_only_under_the_first_data",
         quorvale(locations("/t", "", "") + "<data><codepage>KOI8-R</codepage></data>"),
         {{"townFile", "/t"}}},
        {"country_code_under_phone",
         quorvale("<phone><country-code>31</country-code></phone>"),
         {{"countryCode", "31"}}},
        {"country_code_kept_as_written_for_its_user_to_check",
         quorvale("<phone><country-code>0031x</country-code></phone>"),
         {{"countryCode", "0031x"}}},
        {"country_code_not_under_data", quorvale("<data><phone><country-code>31</country-code></phone></data>"), {}},
        {"first_of_two_seperators_wins",
         quorvale("<export><file><seperator>;</seperator><seperator>,</seperator></file></export>"),
         {{"fileSeparator", ";"}}},
        {"root_of_another_name", "<config>" + fullBody() + "</config>", {}},
        {"root_capitalised", "<Quorvale>" + fullBody() + "</Quorvale>", {}},
        {"root_in_capitals", "<QUORVALE>" + fullBody() + "</QUORVALE>", {}},
        {"element_names_match_case",
         quorvale("<Export><file><seperator>;</seperator></file></Export>"
                  "<data><location><Town.txt>/t</Town.txt><town.TXT>/u</town.TXT></location></data>"),
         {}},
        {"columns_in_any_order",
         quorvale(listview("<column7><name>Seventh</name><size>70</size></column7>"
                           "<column3><index>0</index><size>33</size><name>Third</name></column3>"
                           "<column1><name>Title only</name></column1>"
                           "<column2><size>22</size></column2>")),
         {{"column3.name", "Third"},
          {"column3.size", "33"},
          {"column3.index", "0"},
          {"column1.name", "Title only"},
          {"column2.size", "22"}}},
        {"white_space_separators",
         quorvale(separators(" ", "\t")),
         {{"fileSeparator", " "}, {"clipboardSeparator", "\t"}}},
        {"white_space_around_separator_and_path",
         quorvale(separators(" ; ", "\t\t\t\t") + locations(" /srv/a b/ ", "", "")),
         {{"fileSeparator", " ; "}, {"clipboardSeparator", "\t\t\t"}, {"townFile", " /srv/a b/ "}}},
        {"attributes_ignored",
         quorvale("<export file=\"x\"><file><seperator value=\"x\">;</seperator></file></export>"
                  "<data><location><town.txt path=\"/attr\"/><street.txt path=\"/a\">/s</street.txt>"
                  "</location></data>"
                  "<interface><listview><column1 name=\"A\"><name lang=\"en\">Phone</name></column1>"
                  "</listview></interface>"),
         {{"fileSeparator", ";"}, {"streetFile", "/s"}, {"column1.name", "Phone"}}},
        {"text_of_descendants_in_order",
         quorvale(separators("a<b>b<c>c</c></b>d", "x<!-- note -->y") +
                  listview(column(1, "<first>Pho</first><second>ne</second>", "", ""))),
         {{"fileSeparator", "abc"}, {"clipboardSeparator", "xy"}, {"column1.name", "Phone"}}},
        {"references_and_cdata",
         quorvale(separators("&#9;", "&lt;&amp;") + locations("<![CDATA[/a<b>&c]]>", "&#x20AC;", "") +
                  listview(column(1, "Tom &amp; Jerry", "&#x31;0", "&quot;"))),
         {{"fileSeparator", "\t"},
          {"clipboardSeparator", "<&"},
          {"townFile", "/a<b>&c"},
          {"streetFile", "\u20AC"},
          {"column1.name", "Tom & Jerry"},
          {"column1.size", "10"},
          {"column1.index", "\""}}},
        {"line_ends_normalised",
         quorvale(listview(column(1, "two\r\nlines\rhere", "", ""))),
         {{"column1.name", "two\nlines\nhere"}}},
        {"not_well_formed", quorvale(fullBody() + "<export>"), {}},
        {"mismatched_tags", quorvale(fullBody() + "<a></b>"), {}},
        {"unclosed_root", "<quorvale>" + fullBody(), {}},
        {"two_roots", quorvale(fullBody()) + "<quorvale/>", {}},
        {"text_after_root", quorvale(fullBody()) + "trailing", {}},
        {"text_before_root", "leading" + quorvale(fullBody()), {}},
        {"empty_file", "", {}},
        {"one_byte", "<", {}},
        {"declaration_only", "<?xml version=\"1.0\"?>\n", {}},
        {"not_xml", std::string("\x00\x01\x02 binary", 10), {}},
        // A document that is not UTF-8 throughout is not well-formed: no
        // setting is taken from it, none can carry broken text on.
        {"byte_that_is_not_utf8", quorvale(separators("\xE9", ";")), {}},
        {"utf8_cut_short", quorvale(separators("ab\xE2\x82", ";")), {}},
        {"overlong_utf8", quorvale(separators("\xC0\xBB", ";")), {}},
        {"utf8_surrogate", quorvale(separators("\xED\xA0\x80", ";")), {}},
        {"not_utf8_in_an_ignored_element", quorvale(separators(";", ";") + "<note>caf\xE9</note>"), {}},
        {"not_utf8_in_an_attribute",
         quorvale("<export kind=\"\xFF\"><file><seperator>;</seperator></file></export>"),
         {}},
        {"reference_to_a_surrogate", quorvale(separators("&#xD800;", ";")), {}},
        {"reference_past_unicode", quorvale(separators("&#x110000;", ";")), {}},
        {"comments_and_white_space_around_root",
         "<?xml version=\"1.0\"?>\n<!-- settings -->\n" + quorvale(separators(";", "")) + "\n<!-- end -->\n",
         {{"fileSeparator", ";"}}},
        {"utf8_with_bom", "\xEF\xBB\xBF" + quorvale(separators("\u00E9", "")), {{"fileSeparator", "\u00E9"}}},
        {"utf16_little_endian_with_bom",
         utf16WithBom(utf16Document, false),
         {{"fileSeparator", "\u00E9\u20AC"}, {"townFile", "/d\u00F6rfer/stra\u00DFe.txt"}}},
        {"utf16_big_endian_with_bom",
         utf16WithBom(utf16Document, true),
         {{"fileSeparator", "\u00E9\u20AC"}, {"townFile", "/d\u00F6rfer/stra\u00DFe.txt"}}},
        {"iso_8859_1",
         eightBitDocument("encoding=\"ISO-8859-1\""),
         {{"fileSeparator", "\u00E9\u0080\u0081"},
          {"townFile", windows1252Town},
          {"column1.name", "\u008A\u009F\u00FF"}}},
        {"iso_8859_1_lower_case",
         eightBitDocument("encoding=\"iso-8859-1\""),
         {{"fileSeparator", "\u00E9\u0080\u0081"},
          {"townFile", windows1252Town},
          {"column1.name", "\u008A\u009F\u00FF"}}},
        {"windows_1252",
         eightBitDocument("encoding=\"windows-1252\""),
         {{"fileSeparator", "\u00E9\u20AC\u0081"},
          {"townFile", windows1252Town},
          {"column1.name", "\u0160\u0178\u00FF"}}},
        {"windows_1252_upper_case",
         eightBitDocument("encoding=\"WINDOWS-1252\""),
         {{"fileSeparator", "\u00E9\u20AC\u0081"},
          {"townFile", windows1252Town},
          {"column1.name", "\u0160\u0178\u00FF"}}},
        {"cp1252_single_quotes",
         eightBitDocument("encoding = 'Cp1252' standalone='yes'"),
         {{"fileSeparator", "\u00E9\u20AC\u0081"},
          {"townFile", windows1252Town},
          {"column1.name", "\u0160\u0178\u00FF"}}},
    };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SettingsCase. A failure then shows the short name, not a dump of the struct with its document.
void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.name; }

// Serves only the parameterised test. The plain TEST(Settings, ...) cases further down share the
// name but derive from ::testing::Test; the parameterised ones are registered under
// "Cases/Settings".
class Settings : public ::testing::TestWithParam<SettingsCase> {};

// Comparing whole maps makes a row fail on an extra field as well as on a missing or wrong one.
TEST_P(Settings, ReadsTheKeyTable) {
    const SettingsCase& c = GetParam();
    EXPECT_EQ(readConfig(c.xml), c.expected);
}

// Uses the row's name as the test suffix in place of a running number, so a row can be picked by
// filter and keeps its name when others are inserted.
INSTANTIATE_TEST_SUITE_P(Cases, Settings, ::testing::ValuesIn(settingsCases()),
                         [](const auto& testCase) { return testCase.param.name; });

// A document in an 8-bit encoding, with the same three bytes in a separator,
// a path and a column title; `encoding` empty gives no encoding declaration.
std::string declaredDocument(std::string_view encoding, std::string_view bytes) {
    // With neither a declared encoding nor a byte order mark, XML takes the document as UTF-8.
    const std::string declaration = encoding.empty()
                                        ? "<?xml version=\"1.0\"?>"
                                        : "<?xml version=\"1.0\" encoding=\"" + std::string(encoding) + "\"?>";
    // The size is plain ASCII, readable in any ASCII-based encoding. That it is also missing after
    // a refusal shows that the whole document is dropped, not just the text that could not be
    // decoded.
    return declaration + "\n" +
           quorvale("<export><file><seperator>" + std::string(bytes) +
                    "</seperator></file></export>"
                    "<data><location><town.txt>/" +
                    std::string(bytes) +
                    ".txt</town.txt></location></data>"
                    "<interface><listview><column1><name>" +
                    std::string(bytes) + "</name><size>80</size></column1></listview></interface>");
}

// An empty encoding leaves the declaration out. The bytes must not contain a zero, as the string
// is built from a literal and would end there.
struct DeclaredEncodingCase {
    const char* name;
    const char* encoding;
    std::string bytes;
    std::string text;  // the bytes as UTF-8; empty: the document is refused
};

// Each 8-bit encoding is decoded by its own table before the document is
// parsed; one that cannot be decoded is refused with a message.
TEST(Settings, DecodesTheEightBitEncodingThatTheDeclarationNames) {
    // The same letter sits at different bytes in related encodings, which shows that each has its
    // own table: U+0105 is B1 in ISO-8859-2 but B9 in windows-1250. Shift_JIS and the unknown name
    // appear twice, since they are accepted for "a;b" and refused as soon as a byte above 7F
    // occurs.
    const std::vector<DeclaredEncodingCase> cases = {
        {"iso_8859_2", "ISO-8859-2", "\xB1\xE6\xEA", "\u0105\u0107\u0119"},
        {"iso_8859_2_lower_case", "iso-8859-2", "\xA9\xBB\xFE", "\u0160\u0165\u0163"},
        {"iso_8859_15", "ISO-8859-15", "\xA4\xBD\xBE", "\u20AC\u0153\u0178"},
        {"iso_8859_7", "ISO-8859-7", "\xE1\xE2\xE3", "\u03B1\u03B2\u03B3"},
        {"windows_1250", "windows-1250", "\x8A\x9A\xB9", "\u0160\u0161\u0105"},
        {"windows_1251", "windows-1251", "\xC0\xE1\xFF", "\u0410\u0431\u044F"},
        {"cp1252", "cp1252", "\x80\x8A\xFC", "\u20AC\u0160\u00FC"},
        {"iso_8859_1", "ISO-8859-1", "\xE9\x80\xFF", "\u00E9\u0080\u00FF"},
        {"koi8_r", "KOI8-R", "\xC1\xC2\xE1", "\u0430\u0431\u0410"},
        // A byte that the code page leaves undefined stands for itself.
        {"windows_1250_undefined_byte", "windows-1250", "\x81\x83\x8A", "\u0081\u0083\u0160"},
        // The declaration says UTF-8 and the bytes are UTF-8.
        {"utf8", "UTF-8", "\xC3\xA9\xE2\x82\xAC", "\u00E9\u20AC"},
        {"no_declaration_utf8", "", "\xC3\xA9", "\u00E9"},
        // ASCII alone reads alike in every ASCII-based encoding, known or not.
        {"unknown_encoding_ascii_only", "x-no-such-encoding", "a;b", "a;b"},
        {"multibyte_encoding_ascii_only", "Shift_JIS", "a;b", "a;b"},
        // Refused: not a code page of one byte a character, not known at all,
        // or not keeping the declaration's ASCII.
        {"multibyte_encoding", "Shift_JIS", "\x82\xA0", ""},
        {"unknown_encoding", "x-no-such-encoding", "\xE9", ""},
        {"ebcdic", "IBM037", "\xC1\xC2", ""},
    };
    for (const DeclaredEncodingCase& c : cases) {
        // A new directory and new settings for each row, so that a refused document cannot be
        // mistaken for one that left the previous row's values in place.
        testing::TempDir dir;
        const std::string path = dir.write("config.xml", declaredDocument(c.encoding, c.bytes));
        AppSettings settings;
        const std::string message = readSettings(dir.path().string(), settings).undecodable;
        // A refused row expects no field at all, while an accepted one expects the decoded text in
        // three places and the size.
        const Fields expected = c.text.empty() ? Fields{}
                                               : Fields{{"fileSeparator", c.text},
                                                        {"townFile", "/" + c.text + ".txt"},
                                                        {"column1.name", c.text},
                                                        {"column1.size", "80"}};
        EXPECT_EQ(nonEmptyFields(settings), expected) << c.name;
        // Compared word for word, with the path and the encoding as declared. An accepted document
        // has to leave the message empty.
        const std::string expectedMessage =
            c.text.empty() ? "The settings in " + path + " are not used: the encoding it declares, \"" + c.encoding +
                                 "\", is not a single-byte code page known here. Save the file as UTF-8 or "
                                 "declare such a code page (ISO-8859-2, windows-1250, ...)."
                           : "";
        EXPECT_EQ(message, expectedMessage) << c.name;
    }
}

TEST(Settings, NamesAnUndecodableEncodingOnlyInPrintableCharacters) {
    testing::TempDir dir;
    // The literals are broken before "bad" because b, a and d are hexadecimal digits and would be
    // read as part of the \x01 escape.
    const std::string path = dir.write("config.xml", declaredDocument("x-\x7F\x01"
                                                                      "bad",
                                                                      "\xE9"));
    AppSettings settings;
    // Each of the two control characters is shown as one question mark, so that they cannot reach
    // a terminal or a log through the message.
    EXPECT_EQ(readSettingsFile(path, settings).undecodable,
              "The settings in " + path +
                  " are not used: the encoding it declares, \"x-??bad\", is not a single-byte code page known "
                  "here. Save the file as UTF-8 or declare such a code page (ISO-8859-2, windows-1250, ...).");
    // XmlConfig itself keeps the declared name byte for byte; the question marks appear only in
    // the message made for the settings.
    XmlConfig config;
    EXPECT_FALSE(config.load(path));
    EXPECT_EQ(config.undecodedEncoding(),
              "x-\x7F\x01"
              "bad");
    // A later document that can be read forgets the refusal.
    EXPECT_TRUE(config.loadBytes(declaredDocument("ISO-8859-2", "\xB1")));
    EXPECT_EQ(config.undecodedEncoding(), "");
}

// Where a document that is not well-formed goes wrong: the line and the
// column (in characters) of the first fault, and what it is. A mismatched
// end tag is placed at its name, an unclosed element at the document's end.
struct FaultCase {
    // Lines and columns both count from one, so the fault of an empty document is at 1:1.
    const char* name;
    std::string document;
    std::size_t line;
    std::size_t column;
    const char* description;
};

TEST(XmlConfigFault, NamesTheLineAndColumnOfTheFirstFault) {
    // In the first row the third line has two blanks, <data> in columns 3 to 8, <codepage> in 9 to
    // 18 and the x in 19. The end tag opens at 20, so its name is at 22. With characters of two
    // bytes the count is the same: two letters, <a> in 3 to 5, and the b of </b> at 8, where
    // counting bytes would give 10. A bad reference is placed at its ampersand.
    const std::vector<FaultCase> cases = {
        {"mismatched_end_tag", "<?xml version=\"1.0\"?>\n<quorvale>\n  <data><codepage>x</data>\n</quorvale>\n", 3,
         22, "Start-end tags mismatch"},
        {"unclosed_root", "<quorvale>\n<data>\n", 2, 7, "Start-end tags mismatch"},
        {"empty_file", "", 1, 1, "no root element"},
        {"second_root", "<quorvale/>\n  <other/>\n", 2, 4, "a second root element"},
        {"text_beside_the_root", "<quorvale/>\ntrailing", 2, 1, "text outside the root element"},
        {"only_a_declaration", "<?xml version=\"1.0\"?>\n", 2, 1, "no root element"},
        // Columns count characters: "é" is two bytes, one column.
        {"column_after_utf8", "<quorvale>\n\xC3\xA9\xC3\xA9<a></b></quorvale>", 2, 8, "Start-end tags mismatch"},
        {"reference_past_unicode", "<quorvale>\n <a>&#x110000;</a></quorvale>", 2, 5,
         "a name or text that is not UTF-8"},
    };
    for (const FaultCase& c : cases) {
        XmlConfig config;
        EXPECT_FALSE(config.loadBytes(c.document)) << c.name;
        // ASSERT and not EXPECT, because the lines below dereference the optional, which is
        // undefined when it is empty.
        ASSERT_TRUE(config.fault().has_value()) << c.name;
        EXPECT_EQ(config.fault()->line, c.line) << c.name;
        EXPECT_EQ(config.fault()->column, c.column) << c.name;
        EXPECT_EQ(config.fault()->description, c.description) << c.name;
    }
}

TEST(XmlConfigFault, NoFaultForAWellFormedOrAMissingDocument) {
    XmlConfig config;
    EXPECT_FALSE(config.loadBytes("<quorvale><a></b></quorvale>"));
    EXPECT_TRUE(config.fault().has_value());
    // A later document forgets the fault; a missing file is no XML fault.
    EXPECT_TRUE(config.loadBytes(quorvale(separators(";", "|"))));
    EXPECT_FALSE(config.fault().has_value());
    // Sets a fault again, so that the load of the missing file has one to forget. Without this the
    // last check would pass even if load left the old fault standing.
    EXPECT_FALSE(config.loadBytes("<quorvale><a></b></quorvale>"));
    testing::TempDir dir;
    EXPECT_FALSE(config.load(dir.file("absent.xml")));
    EXPECT_FALSE(config.fault().has_value());
}

TEST(Settings, NotWellFormedSettingsAreNamedWithTheirPlaceAndLeftEmpty) {
    testing::TempDir dir;
    const std::string path = dir.write("config.xml", "<quorvale>\n" + separators(";", "|") + "\n<oops></quorvale>\n");
    AppSettings settings;
    const SettingsProblems problems = readSettingsFile(path, settings);
    // The place is written as path, line and column with colons between them, a form many editors
    // can jump to.
    EXPECT_EQ(problems.notWellFormed,
              path + ":3:9: not well-formed XML (Start-end tags mismatch); going on with empty settings");
    EXPECT_EQ(problems.undecodable, "");
    // The separators before the fault are not kept: settings are taken from the whole document or
    // not at all.
    EXPECT_EQ(nonEmptyFields(settings), Fields{});
    // Well-formed settings have no problem.
    const std::string good = dir.write("good.xml", quorvale(separators(";", "|")));
    // The same settings object is used again after the failed read, which has to leave nothing in
    // the way of a good one.
    const SettingsProblems none = readSettingsFile(good, settings);
    EXPECT_EQ(none.notWellFormed, "");
    EXPECT_EQ(none.undecodable, "");
}

TEST(Settings, NoConfigFileLeavesEverythingEmpty) {
    testing::TempDir dir;
    AppSettings settings;
    readSettings(dir.path().string(), settings);
    EXPECT_EQ(nonEmptyFields(settings), Fields{});
    // The field itself stays empty; the default is supplied only when the name is asked for.
    EXPECT_EQ(dataCodepageName(settings), "windows-1252");
}

TEST(Settings, UnreadableConfigFileLeavesEverythingEmpty) {
    testing::TempDir dir;
    // A directory in the file's place exists but cannot be read as a file. This holds for root
    // too, whereas a file without read permission would still open for root.
    std::filesystem::create_directory(dir.path() / "config.xml");
    AppSettings settings;
    readSettings(dir.path().string(), settings);
    EXPECT_EQ(nonEmptyFields(settings), Fields{});
}

TEST(Settings, ConfigThatIsNotARegularFileIsReadWithoutWaitingOrFillingTheMemory) {
    testing::TempDir dir;
    // A FIFO that nobody writes to: the end of it at once, not a wait.
    const std::string fifo = dir.file("fifo.xml");
    // Opening a FIFO for reading normally waits until a writer opens it, so a reader that used a
    // plain blocking open would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A device without end: refused once more has come than a settings file holds.
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        AppSettings settings;
        readSettingsFile(path, settings);
        EXPECT_EQ(nonEmptyFields(settings), Fields{}) << path;
    }

    // A pipe that holds settings, as a shell passes them, is read.
    int ends[2];
    // ends[0] is the end to read from and ends[1] the end to write to.
    ASSERT_EQ(::pipe(ends), 0);
    const std::string xml = quorvale(separators(";", "|"));
    // The 122 bytes fit into the pipe's buffer, so the write returns although nobody reads yet.
    // The writing end has to be closed before the settings are read, or the reader would wait for
    // more and never see the end.
    ASSERT_EQ(::write(ends[1], xml.data(), xml.size()), static_cast<ssize_t>(xml.size()));
    ::close(ends[1]);
    AppSettings settings;
    // /dev/fd/N names a descriptor this process already has open, so ends[0] has to stay open
    // until the read is done.
    readSettingsFile("/dev/fd/" + std::to_string(ends[0]), settings);
    ::close(ends[0]);
    EXPECT_EQ(nonEmptyFields(settings), (Fields{{"fileSeparator", ";"}, {"clipboardSeparator", "|"}}));
}

TEST(Settings, ReadsAnExplicitFile) {
    testing::TempDir dir;
    // readSettingsFile takes the path of the file itself, so the name need not be config.xml.
    const std::string path = dir.write("other.xml", quorvale(separators(";", "|")));
    AppSettings settings;
    readSettingsFile(path, settings);
    EXPECT_EQ(nonEmptyFields(settings), (Fields{{"fileSeparator", ";"}, {"clipboardSeparator", "|"}}));
}

TEST(Settings, DataCodepageIsConfiguredOrWindows1252) {
    AppSettings settings;
    // Asked before anything is read, to show that the default does not depend on a load.
    EXPECT_EQ(dataCodepageName(settings), "windows-1252");
    testing::TempDir dir;
    dir.write("config.xml", quorvale("<data><codepage>KOI8-R</codepage></data>"));
    readSettings(dir.path().string(), settings);
    EXPECT_EQ(settings.dataCodepage, "KOI8-R");
    EXPECT_EQ(dataCodepageName(settings), "KOI8-R");
}

TEST(Settings, AKeyThatIsMissingLeavesItsFieldAsItWas) {
    testing::TempDir dir;
    // The clipboard separator is present but empty, while the document has no location element at
    // all. The first therefore clears the old value and the second leaves the old path alone, a
    // difference that nonEmptyFields could not show.
    dir.write("config.xml", quorvale(separators(";", "")));
    AppSettings settings;
    settings.fileSeparator = "old";
    settings.clipboardSeparator = "old";
    settings.townFile = "/old/towns";
    readSettings(dir.path().string(), settings);
    EXPECT_EQ(settings.fileSeparator, ";");
    EXPECT_EQ(settings.clipboardSeparator, "");
    EXPECT_EQ(settings.townFile, "/old/towns");
}

TEST(Settings, HundredThousandLevelsDeepDoNotBreakTheReader) {
    // Deep enough that a parser, a text collector or a destructor using one stack frame per level
    // would risk running out of stack.
    constexpr int depth = 100000;
    std::string nested;
    for (int i = 0; i < depth; ++i)
        nested += "<n>";
    nested += "x";
    for (int i = 0; i < depth; ++i)
        nested += "</n>";
    // The only text lies at the innermost level, so the separator "x" is found only if the whole
    // depth is walked.
    EXPECT_EQ(readConfig(quorvale(separators(nested, ";"))),
              (Fields{{"fileSeparator", "x"}, {"clipboardSeparator", ";"}}));

    // The same depth without end tags checks the way out through an error. The separators before
    // it are complete but are dropped along with the rest.
    std::string unclosed = "<quorvale>" + separators(";", ";");
    for (int i = 0; i < depth; ++i)
        unclosed += "<n>";
    EXPECT_EQ(readConfig(unclosed), Fields{});
}

TEST(Settings, FiftyMegabyteFileIsRead) {
    const std::string pad = "<pad kind=\"filler\">" + std::string(80, 'p') + "</pad>\n";
    std::string xml = "<quorvale>";
    // Room for both halves of 25 MiB and the small elements, so the string does not have to be
    // copied while it grows.
    xml.reserve(52u << 20);
    // Each filler line has 106 bytes, so the first half is roughly a quarter of a million small
    // elements. The second half is the opposite load, one single text of 25 MiB.
    while (xml.size() < (25u << 20))
        xml += pad;
    xml += "<data><location><town.txt>";
    xml.append(25u << 20, 't');
    xml += "</town.txt></location></data>";
    // Placed after the bulk, so the separators are found only if the reader gets to the end of the
    // file.
    xml += separators(";", "|");
    xml += "</quorvale>";
    ASSERT_GE(xml.size(), 50u << 20);
    // Of the 25 MiB path just the first 255 characters are kept, the same limit as in a small
    // file.
    EXPECT_EQ(readConfig(xml),
              (Fields{{"fileSeparator", ";"}, {"clipboardSeparator", "|"}, {"townFile", std::string(255, 't')}}));
}

class XmlConfigLookup : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so each starts with its own loaded document. A failed
    // ASSERT_TRUE here keeps the test body from running against an empty config.
    void SetUp() override {
        // The nested elements reach one level beyond the deepest key that can be looked up, and
        // the two long names lie on either side of the length limit for a name, 255 and 256
        // characters.
        path_ = dir_.write("c.xml",
                           "<quorvale><a><empty/><blank></blank><leaf>value</leaf>"
                           "<b><c><d><e><f><g><h><i>ten<j>eleven</j></i></h></g></f></e></d></c></b>"
                           "<" +
                               std::string(255, 'L') + ">long</" + std::string(255, 'L') +
                               ">"
                               "<" +
                               std::string(256, 'M') + ">longer</" + std::string(256, 'M') +
                               ">"
                               "</a></quorvale>");
        ASSERT_TRUE(config_.load(path_));
    }

    // Held as a member so that the directory lasts as long as the test, which may load path_ again
    // or write more files beside it.
    testing::TempDir dir_;
    std::string path_;
    XmlConfig config_;
};

TEST_F(XmlConfigLookup, FollowsTheFirstMatchOfEachComponent) {
    struct Case {
        std::string key;
        bool found;
        std::string output;
    };
    // Blank components are skipped, so leading, doubled and trailing slashes do not matter. A key
    // has at most ten components: the one ending in i has ten and is found, the one ending in j
    // has eleven and is not, although the element exists and its text appears within that of i. A
    // key starts at the root, so "a/leaf" finds nothing, and a key without components finds
    // nothing either.
    const Case cases[] = {
        {"quorvale/a/leaf", true, "value"},
        {"/quorvale//a/leaf/", true, "value"},
        {"quorvale/a/empty", true, ""},
        {"quorvale/a/blank", true, ""},
        {"quorvale/a/b/c/d/e/f/g/h/i", true, "teneleven"},
        {"quorvale/a/b/c/d/e/f/g/h/i/j", false, "unchanged"},
        {"quorvale/a/" + std::string(255, 'L'), true, "long"},
        {"quorvale/a/" + std::string(256, 'M'), false, "unchanged"},
        {"quorvale/a", true, "valuetenelevenlonglonger"},
        {"a/leaf", false, "unchanged"},
        {"quorvale/a/missing", false, "unchanged"},
        {"quorvale/a/leaf/deeper", false, "unchanged"},
        {"quorvale/A/leaf", false, "unchanged"},
        {"", false, "unchanged"},
        {"///", false, "unchanged"},
    };
    for (const Case& c : cases) {
        // Reset for each key, so that a failed lookup is seen to leave the caller's string alone,
        // while an empty element is found and clears it.
        std::string output = "unchanged";
        EXPECT_EQ(config_.lookup(c.key, output, 255), c.found) << c.key;
        EXPECT_EQ(output, c.output) << c.key;
    }
}

TEST_F(XmlConfigLookup, CutsToTheLimit) {
    std::string output;
    // The limit counts what is kept, so 3 leaves "val". With 0 the lookup still succeeds: the
    // result tells whether the element exists, not whether any text came back.
    EXPECT_TRUE(config_.lookup("quorvale/a/leaf", output, 3));
    EXPECT_EQ(output, "val");
    EXPECT_TRUE(config_.lookup("quorvale/a/leaf", output, 0));
    EXPECT_EQ(output, "");
}

TEST_F(XmlConfigLookup, AFailedLoadForgetsTheEarlierDocument) {
    // The leaf is complete, with another value, before the missing root end tag is noticed. A
    // lookup afterwards must give neither this value nor the one from the earlier document.
    const std::string illFormed = dir_.write("bad.xml", "<quorvale><a><leaf>other</leaf></a>");
    for (const std::string& failing : {illFormed, dir_.file("missing.xml")}) {
        // Loads the good document again in each round, so the missing file also has something to
        // forget and does not profit from the failure before it.
        ASSERT_TRUE(config_.load(path_));
        EXPECT_FALSE(config_.load(failing)) << failing;
        std::string output = "unchanged";
        EXPECT_FALSE(config_.lookup("quorvale/a/leaf", output, 255)) << failing;
        EXPECT_EQ(output, "unchanged");
    }
}

}  // namespace
}  // namespace quorvale
