/*
 * Holds constant word lists with no code of their own; the generator draws from them by index, by
 * weight or by rank and joins the parts into names. Lengths are taken with std::size, so a list
 * can grow without a count elsewhere to adjust. Position still matters: a draw maps a random
 * number to an index, so adding, removing or moving an entry changes the directory that a given
 * seed produces. Street stems, first names and accented surnames are converted to Windows-1252
 * before use, while place names and the other surname lists are copied byte for byte and so have
 * to stay plain ASCII.
 */
#pragma once
// The names the sample generator builds its directory from: places with their
// area codes, parts of place and street names, surnames ranked by how often
// they occur, first names. UTF-8 here; the generator writes them in
// Windows-1252. Read only by tools/make-sample.cpp.

#include <iterator>

// One real place. The three lists of these become towns in the order minor, city, town, and the
// list an entry stands in, not a field of it, decides how many streets and subscribers it tends to
// get.
struct PlaceEntry {
    // Has to be unique across the three lists by hand: the generator checks made-up villages
    // against the names already taken, but adds these without a check.
    const char* name;
    // Kept as text because the leading zero counts. Its length also sets the length of the
    // subscriber number, ten digits in all: "010" leaves seven digits, "0113" leaves six. Entries
    // with the same code draw from one shared pool of numbers.
    const char* areaCode;
};

// The program keeps the first seven lines of the town file in its table but
// never offers them in the town picker, so the file begins with seven real but
// minor places: their subscribers still show their town's name.
constexpr PlaceEntry kMinorTowns[] = {
    {"Ee", "0519"},   {"Hollum", "0519"}, {"Nes", "0519"},       {"Oosterend", "0562"},
    {"Lollum", "0517"}, {"Eenrum", "0595"}, {"Loppersum", "0596"},
};

// Each of these gets 200 to 450 streets, house numbers up to 400 at most and triple weight per
// street when subscribers are handed out. Their three-digit codes are not passed on to made-up
// villages, which take four-digit codes only.
constexpr PlaceEntry kCities[] = {
    {"Rotterdam", "010"},   {"Tilburg", "013"},          {"Delft", "015"},      {"Amsterdam", "020"},
    {"Haarlem", "023"},     {"Nijmegen", "024"},         {"Arnhem", "026"},     {"Utrecht", "030"},
    {"Amersfoort", "033"},  {"Hilversum", "035"},        {"Almere", "036"},     {"Zwolle", "038"},
    {"Eindhoven", "040"},   {"Maastricht", "043"},       {"Heerlen", "045"},    {"Sittard", "046"},
    {"Groningen", "050"},   {"Enschede", "053"},         {"Apeldoorn", "055"},  {"Leeuwarden", "058"},
    {"'s-Gravenhage", "070"}, {"Leiden", "071"},         {"Alkmaar", "072"},    {"'s-Hertogenbosch", "073"},
    {"Hengelo", "074"},     {"Zaandam", "075"},          {"Breda", "076"},      {"Venlo", "077"},
    {"Dordrecht", "078"},   {"Zoetermeer", "079"},
};

// Middle-sized places with 15 to 120 streets each. The three real lists together stay below 300,
// the smallest number of towns a sample has, so each sample also holds made-up villages. The
// four-digit codes here and among the minor places form the choice for those villages; at least
// one such code must remain.
constexpr PlaceEntry kTowns[] = {
    {"Goes", "0113"}, {"Middelburg", "0118"}, {"Vlissingen", "0118"}, {"Zierikzee", "0111"},
    {"Terneuzen", "0115"}, {"Hulst", "0114"}, {"Roosendaal", "0165"}, {"Bergen op Zoom", "0164"},
    {"Oosterhout", "0162"}, {"Gorinchem", "0183"}, {"Leerdam", "0345"}, {"Culemborg", "0345"},
    {"Tiel", "0344"}, {"Zaltbommel", "0418"}, {"Oss", "0412"}, {"Uden", "0413"},
    {"Veghel", "0413"}, {"Boxtel", "0411"}, {"Helmond", "0492"}, {"Weert", "0495"},
    {"Roermond", "0475"}, {"Venray", "0478"}, {"Deurne", "0493"}, {"Oisterwijk", "013"},
    {"Waalwijk", "0416"}, {"Gouda", "0182"}, {"Alphen aan den Rijn", "0172"}, {"Woerden", "0348"},
    {"Schoonhoven", "0182"}, {"Spijkenisse", "0181"}, {"Hellevoetsluis", "0181"}, {"Brielle", "0181"},
    {"Oud-Beijerland", "0186"}, {"Vlaardingen", "010"}, {"Schiedam", "010"}, {"Maassluis", "010"},
    {"Den Helder", "0223"}, {"Schagen", "0224"}, {"Hoorn", "0229"}, {"Enkhuizen", "0228"},
    {"Medemblik", "0227"}, {"Purmerend", "0299"}, {"Edam", "0299"}, {"Volendam", "0299"},
    {"Beverwijk", "0251"}, {"Heemskerk", "0251"}, {"IJmuiden", "0255"}, {"Hillegom", "0252"},
    {"Lisse", "0252"}, {"Uithoorn", "0297"}, {"Aalsmeer", "0297"}, {"Mijdrecht", "0297"},
    {"Huizen", "035"}, {"Bussum", "035"}, {"Weesp", "0294"}, {"Lelystad", "0320"},
    {"Dronten", "0321"}, {"Emmeloord", "0527"}, {"Harderwijk", "0341"}, {"Barneveld", "0342"},
    {"Ede", "0318"}, {"Wageningen", "0317"}, {"Veenendaal", "0318"}, {"Doetinchem", "0314"},
    {"Zutphen", "0575"}, {"Deventer", "0570"}, {"Winterswijk", "0543"}, {"Doesburg", "0313"},
    {"Zevenaar", "0316"}, {"Elst", "0481"}, {"Bemmel", "0481"}, {"Druten", "0487"},
    {"Wijchen", "024"}, {"Cuijk", "0485"}, {"Boxmeer", "0485"}, {"Gennep", "0485"},
    {"Almelo", "0546"}, {"Oldenzaal", "0541"}, {"Rijssen", "0548"}, {"Nijverdal", "0548"},
    {"Hardenberg", "0523"}, {"Ommen", "0529"}, {"Raalte", "0572"}, {"Kampen", "038"},
    {"Meppel", "0522"}, {"Steenwijk", "0521"}, {"Hoogeveen", "0528"}, {"Emmen", "0591"},
    {"Assen", "0592"}, {"Beilen", "0593"}, {"Zuidhorn", "0594"}, {"Warffum", "0595"},
    {"Appingedam", "0596"}, {"Winschoten", "0597"}, {"Hoogezand", "0598"}, {"Veendam", "0598"},
    {"Stadskanaal", "0599"}, {"Drachten", "0512"}, {"Heerenveen", "0513"}, {"Sneek", "0515"},
    {"Bolsward", "0515"}, {"Harlingen", "0517"}, {"Franeker", "0517"}, {"Dokkum", "0519"},
    {"Joure", "0513"}, {"Wolvega", "0561"}, {"Oosterwolde", "0516"}, {"Balk", "0514"},
    {"Lemmer", "0514"}, {"Gorredijk", "0513"}, {"Tholen", "0166"}, {"Steenbergen", "0167"},
    {"Zevenbergen", "0168"}, {"Sliedrecht", "0184"}, {"Papendrecht", "078"}, {"Zwijndrecht", "078"},
    {"Leusden", "033"}, {"Nijkerk", "033"}, {"Soest", "035"}, {"Baarn", "035"},
    {"Zeist", "030"}, {"Houten", "030"}, {"Nieuwegein", "030"}, {"IJsselstein", "030"},
    {"Maarssen", "0346"}, {"Breukelen", "0346"}, {"Wijk bij Duurstede", "0343"}, {"Doorn", "0343"},
    {"Rhenen", "0317"}, {"Bunschoten", "033"}, {"Putten", "0341"}, {"Ermelo", "0341"},
    {"Elburg", "0525"}, {"Epe", "0578"}, {"Heerde", "0578"}, {"Hattem", "038"},
    {"Dalfsen", "0529"}, {"Coevorden", "0524"}, {"Borger", "0599"}, {"Gieten", "0592"},
    {"Roden", "050"}, {"Leek", "0594"}, {"Haren", "050"}, {"Delfzijl", "0596"},
    {"Uithuizen", "0595"}, {"Bedum", "050"}, {"Ter Apel", "0599"}, {"Den Burg", "0222"},
    {"Bergen", "072"}, {"Castricum", "0251"}, {"Heiloo", "072"}, {"Zandvoort", "023"},
    {"Noordwijk", "071"}, {"Katwijk", "071"}, {"Wassenaar", "070"}, {"Rijswijk", "070"},
    {"Naaldwijk", "0174"}, {"Monster", "0174"}, {"Oostburg", "0117"}, {"Sluis", "0117"},
    {"Kapelle", "0113"}, {"Yerseke", "0113"}, {"Zoutelande", "0118"}, {"Domburg", "0118"},
    {"Veere", "0118"}, {"Etten-Leur", "076"}, {"Dongen", "0162"}, {"Geertruidenberg", "0162"},
    {"Werkendam", "0183"}, {"Heusden", "0416"}, {"Vught", "073"}, {"Rosmalen", "073"},
    {"Schijndel", "073"}, {"Best", "0499"}, {"Veldhoven", "040"}, {"Valkenswaard", "040"},
    {"Geldrop", "040"}, {"Nuenen", "040"}, {"Asten", "0493"}, {"Someren", "0493"},
    {"Panningen", "077"}, {"Tegelen", "077"}, {"Echt", "0475"}, {"Stein", "046"},
    {"Geleen", "046"}, {"Kerkrade", "045"}, {"Brunssum", "045"}, {"Landgraaf", "045"},
    {"Valkenburg", "043"}, {"Meerssen", "043"}, {"Gulpen", "043"}, {"Vaals", "043"},
};

// Parts of made-up place names for the villages beyond the real list.
constexpr const char* kPlaceStarts[] = {
    "Aard", "Ber", "Bros", "Dal", "Dronk", "Eel", "Elsch", "Gaas", "Geld", "Grie", "Haar", "Hees",
    "Hol", "Hoog", "Kerk", "Lang", "Lutt", "Mar", "Midd", "Nie", "Oos", "Ros", "Schoon", "Sloot",
    "Ter", "Uit", "Vel", "Vlie", "Wes", "Win", "Wol", "Zand", "Zui", "Ank", "Bak", "Blo", "Bud",
    "Den", "Dik", "Eng", "Ger", "Haks", "Hel", "Hor", "Kol", "Leu", "Lies", "Moer", "Oud", "Rin",
    "Sche", "Spa", "Sta", "Tje", "Ulr", "Vries", "Wier", "Zwaag", "Breu", "Drie",
};
// Joined directly to a start, so these are lower case: "Zand" and "haven" give "Zandhaven". The 60
// starts and 35 ends make 2,100 plain pairs, enough for the largest sample, where about 1,770
// villages need a name that is not taken yet.
constexpr const char* kPlaceEnds[] = {
    "dorp", "veen", "wijk", "hoven", "kerk", "broek", "horst", "zijl", "drecht", "huizen", "endam",
    "loo", "hem", "um", "ens", "sum", "wolde", "stede", "meer", "burg", "berg", "dam", "haven", "gein",
    "woude", "hout", "laar", "rode", "sel", "terp", "ingen", "lo", "beek", "ley", "wert",
};
// Put in front of one made-up name in ten. Each entry carries its own hyphen or space, since the
// generator adds none: "Sint " and "Zandhaven" give "Sint Zandhaven".
constexpr const char* kPlacePrefixes[] = {"Nieuw-", "Oud-", "Groot-", "Klein-", "Sint ", "Oude ", "Noord-", "Zuid-"};
// Tried only when a name got no prefix, so a name never has both: 4 % of the remaining 90 %, or
// 3.6 % of the names drawn. An entry starts with its own space or hyphen, or with neither where it
// should run on, as "erveld" does.
constexpr const char* kPlaceSuffixes[] = {" aan Zee", " aan de Maas", " aan den IJssel", "erveld", "-Oost"};

// First half of a street name, picked evenly and joined to a kind without a space, as in "Jan
// Steen" and "straat". Accents are allowed because the whole name is converted after joining.
// Names must differ within a town, so stems times kinds has to stay well above 450, the most
// streets a city can have; now there are over 2,000 pairs.
constexpr const char* kStreetStems[] = {
    "Kerk", "School", "Molen", "Dorps", "Stations", "Nieuw", "Juliana", "Wilhelmina", "Beatrix", "Oranje",
    "Emma", "Prins Bernhard", "Prinses Irene", "Prins Hendrik", "Hoofd", "Eiken", "Beuken", "Linden",
    "Kastanje", "Berken", "Populieren", "Wilgen", "Esdoorn", "Acacia", "Rozen", "Tulpen", "Lelie",
    "Narcissen", "Sport", "Park", "Industrie", "Haven", "Dijk", "Veld", "Van Gogh", "Rembrandt", "Vondel",
    "Bilderdijk", "Da Costa", "Thorbecke", "Koning", "Koningin", "Burgemeester de Wit", "Dokter Schaepman",
    "Jan Steen", "Frans Hals", "Vermeer", "Mesdag", "Breitner", "Piet Hein", "Michiel de Ruyter", "Tromp",
    "Van Speijk", "Karel Doorman", "Kerkhof", "Sint Jan", "Hoog", "Laag", "Kanaal", "Spoor", "Zuid",
    "Noord", "Oost", "West", "Achter", "Voor", "Binnen", "Buiten", "Middel", "Klooster", "Abdij",
    "Kasteel", "Slot", "Brink", "Esch", "Heide", "Zand", "Veen", "Bos", "Weide", "Akker", "Boomgaard",
    "Merel", "Lijster", "Spreeuwen", "Zwaluw", "Kievit", "Reiger", "Fazant", "Valk", "Uiver", "Curaçao",
    "Aruba", "Bonaire", "Pasteur", "Edison", "Marconi", "Lorentz", "Huygens", "Erasmus", "Spinoza",
    "Mozart", "Beethoven", "Chopin", "Debussy", "Ravel", "Gérard Dou", "Hélène Swarth", "René Descartes",
    "Jacob van Lennep", "Multatuli", "Schubert", "Rubens", "Jozef Israëls", "Ruïne", "Hooi", "Graan",
    "Vlas", "Hennep", "Turf", "Zuivel", "Kaas", "Boter", "Tuinders", "Smeden", "Bakkers", "Kuipers",
};
// Second half of a street name, picked by the weights below. The two arrays are matched by
// position, so a kind that is moved has to take its weight along.
constexpr const char* kStreetKinds[] = {
    "straat", "laan", "weg", "plein", "singel", "kade", "gracht", "dreef", "hof", "pad",
    "steeg", "dijk", "park", "erf", "veld", "plantsoen", "markt",
};
// Relative weights that need not add up to 100; the picker divides by their sum, now 83. "straat"
// thus comes up in 30 of 83 draws, about 36 %, before repeats within a town are dropped.
constexpr double kStreetKindWeights[] = {30, 14, 12, 3, 2, 2, 1, 2, 4, 3, 1, 2, 2, 1, 2, 1, 1};
// A weight too many would let the picker return an index past the last kind, and one too few would
// leave the last kind out. Neither would show up in the array types, so the lengths are compared
// here.
static_assert(std::size(kStreetKindWeights) == std::size(kStreetKinds));

// A surname split the way the subscriber file stores it: the main part goes into field 7 and the
// particle into field 9, so that "van den Berg" is found under "Berg".
struct SurnameEntry {
    // Empty, not null, when the name has none. The pointer is kept for the whole run and written
    // out as text, so it has to refer to a string literal.
    const char* particle;
    // The part that has to be unlike the made-up names: uniqueness is tested on this text alone,
    // without the particle.
    const char* surname;
};

// Ranked by how often they occur; "Jansen" is kept apart as the one very
// common name.
constexpr SurnameEntry kCommonSurnames[] = {
    {"de", "Jong"}, {"de", "Vries"}, {"van den", "Berg"}, {"van", "Dijk"}, {"", "Bakker"},
    {"", "Janssen"}, {"", "Visser"}, {"", "Smit"}, {"", "Meijer"}, {"de", "Boer"},
    {"", "Mulder"}, {"de", "Groot"}, {"", "Bos"}, {"", "Vos"}, {"", "Peters"},
    {"", "Hendriks"}, {"van", "Leeuwen"}, {"", "Dekker"}, {"", "Brouwer"}, {"de", "Wit"},
    {"", "Dijkstra"}, {"", "Smits"}, {"de", "Graaf"}, {"van der", "Meer"}, {"van der", "Linden"},
    {"", "Kok"}, {"", "Jacobs"}, {"de", "Haan"}, {"", "Vermeulen"}, {"van den", "Heuvel"},
    {"van der", "Veen"}, {"van den", "Broek"}, {"de", "Bruijn"}, {"de", "Bruin"}, {"van der", "Heijden"},
    {"", "Schouten"}, {"van", "Beek"}, {"", "Willems"}, {"van", "Vliet"}, {"de", "Ridder"},
    {"", "Hoekstra"}, {"", "Maas"}, {"", "Verhoeven"}, {"", "Koster"}, {"van", "Dam"},
    {"van der", "Wal"}, {"", "Prins"}, {"", "Blom"}, {"", "Huisman"}, {"", "Peeters"},
    {"de", "Koning"}, {"van", "Wijk"}, {"", "Postma"}, {"", "Kuipers"}, {"", "Veenstra"},
    {"", "Kramer"}, {"van den", "Brink"}, {"", "Scholten"}, {"van", "Wijngaarden"}, {"", "Post"},
    {"", "Martens"}, {"", "Vink"}, {"de", "Lange"}, {"", "Kuiper"}, {"", "Wolters"},
    {"", "Hoogendoorn"}, {"", "Groen"}, {"", "Schipper"}, {"", "Sanders"}, {"van", "Loon"},
    {"", "Bosman"}, {"", "Evers"}, {"", "Goossens"}, {"van der", "Laan"}, {"", "Gerritsen"},
    {"", "Timmermans"}, {"", "Dijkman"}, {"van", "Rijn"}, {"", "Hermans"}, {"van", "Es"},
    {"", "Claassen"}, {"", "Wouters"}, {"", "Stam"}, {"", "Hofman"}, {"", "Molenaar"},
    {"", "Verbeek"}, {"", "Zwart"}, {"", "Verschuren"}, {"", "Boersma"}, {"", "Sluiter"},
    {"", "Kooijman"}, {"van", "Vliet"}, {"", "Vroom"}, {"", "Driessen"}, {"", "Huijbregts"},
    {"", "Lambregts"}, {"", "Rutten"}, {"", "Kolk"}, {"", "Hoving"}, {"ter", "Horst"},
    {"ten", "Cate"}, {"in 't", "Veld"}, {"van 't", "Hof"}, {"op de", "Beek"}, {"", "Mertens"},
    {"", "Jonker"}, {"", "Pronk"}, {"", "Witteveen"}, {"", "Bouwman"}, {"", "Brinkman"},
    {"", "Dijkhuizen"}, {"", "Tuinstra"}, {"", "Zijlstra"}, {"", "Wiersma"}, {"", "Bijl"},
    {"van", "Veen"}, {"van der", "Horst"}, {"", "Faber"}, {"", "Terpstra"}, {"", "Koopman"},
};

// Names of other origins, written with their accents.
constexpr SurnameEntry kAccentedSurnames[] = {
    {"", "Müller"}, {"", "Schröder"}, {"", "Öztürk"}, {"", "Çelik"}, {"", "Lefèvre"},
    {"", "Dupré"},  {"", "Gérard"},   {"", "Muñoz"},  {"", "Köse"},  {"", "Kühn"},
    {"", "Gündüz"}, {"", "Göksel"},   {"", "Brontë"}, {"", "Hélin"}, {"", "Pérez"},
};

// Surnames planted a fixed, small number of times each; never made up below.
constexpr const char* kRareSurnames[] = {
    "Wttewaall", "Quispel", "Oxenaar", "Xhonneux", "Pfeijffer", "Boddaert",
    "Schimmelpenninck", "Ruysch", "Yntema", "Tjallingii", "Ouwejan", "Zuurdeeg",
};

// Parts of made-up surnames for the long tail.
constexpr const char* kSurnameStarts[] = {
    "Hoog", "Ver", "Wester", "Ooster", "Zuider", "Noorder", "Braak", "Brink", "Hof", "Kamp", "Veen",
    "Berg", "Dijk", "Ham", "Holt", "Horst", "Molen", "Steen", "Wouter", "Gerrit", "Klaas", "Pieter",
    "Dirk", "Hendrik", "Evert", "Roel", "Sjoerd", "Tjeerd", "Wiebe", "Bouw", "Schoon", "Zwaan",
    "Kroon", "Groen", "Wit", "Rood", "Blauw", "Donk", "Hil", "Lamm", "Meer", "Nijen", "Olde",
    "Rijk", "Stoel", "Timmer", "Vis", "Vloed", "Weer", "Akker", "Boom", "Broek", "Dekk", "Harm",
    "Jelle", "Kuip", "Lok", "Mol", "Post", "Reit",
};
// The repeated empty strings are a weight: 5 of the 17 entries are empty, so about 29 % of the
// names join start and end directly, as in "Hoogveld". Removing the duplicates would make most
// names longer.
constexpr const char* kSurnameMiddles[] = {
    "", "", "", "", "", "en", "er", "el", "ing", "de", "ke", "ter", "wel", "ge", "ma", "ha", "li",
};
// Together, 60 starts, 13 different middles and 40 ends allow at most 31,200 spellings. The
// generator asks for up to 20,000 distinct single names, so shortening these lists much would make
// it fill the gap with double names.
constexpr const char* kSurnameEnds[] = {
    "man", "mans", "s", "sen", "sma", "stra", "inga", "ink", "kamp", "veld", "huis", "hof", "ing",
    "er", "ers", "ema", "enga", "ens", "beek", "broek", "bergen", "dijk", "wijk", "hout", "horst",
    "boom", "burg", "stein", "naar", "kes", "ling", "ga", "sema", "ier", "hoven", "kens", "land",
    "zaal", "mer", "ts",
};
// The first entry has to stay the empty one: the generator decides separately whether a name gets
// a particle and then draws from index 1 upwards, so whatever stands at index 0 is skipped.
constexpr const char* kParticles[] = {"", "de", "van", "van der", "van den", "van de", "ter", "ten", "'t", "in 't", "van 't", "op de"};

// Ordered from frequent to rare, for the pick is weighted by 1/(rank + 8): "Jan" at rank 0 gets
// 1/8 and "Hendrik" at rank 8 gets 1/16, half as much. Each entry must begin with a letter,
// because its first character serves as an initial and because a name can open the second line of
// a broken record, where a digit could look like a new phone number.
constexpr const char* kFirstNames[] = {
    "Jan", "Maria", "Johannes", "Anna", "Pieter", "Johanna", "Cornelis", "Cornelia", "Hendrik",
    "Elisabeth", "Willem", "Wilhelmina", "Gerrit", "Geertruida", "Jacobus", "Hendrika", "Dirk",
    "Grietje", "Klaas", "Annie", "Kees", "Els", "Henk", "Ingrid", "Piet", "Marja", "Wim", "Petra",
    "Joost", "Monique", "Bas", "Sandra", "Daan", "Linda", "Sem", "Anouk", "Lucas", "Femke", "Thijs",
    "Sanne", "Ruud", "Lotte", "Marco", "Eva", "Erik", "Emma", "Mark", "Julia", "Peter", "Sophie",
    "Frank", "Lisa", "Rob", "Iris", "Hans", "Anne", "Gert", "Marieke", "Arjen", "Ilse", "Sjoerd",
    "Karin", "Tjeerd", "Wilma", "Maarten", "Joke", "Jeroen", "Tineke", "Martijn", "Hanneke", "Niels",
    "Mieke", "Koen", "Ria", "Bram", "Truus", "Stijn", "Ans", "Lars", "Loes", "Tim", "Noor", "Ruben",
    "Fenna", "Jesse", "Roos", "Sander", "Mila", "Rik", "Tess", "Wouter", "Yara", "Job", "Fleur",
    "Teun", "Mohamed", "Fatima", "Mehmet", "Youssef", "Khadija", "Mustafa", "Emine", "Ahmed", "Said",
    "René", "André", "Renée", "Chloë", "Zoë", "Noël", "Anaïs", "Joëlle", "Désirée", "Hélène",
    "Michèle", "François", "Jürgen", "Björn", "Sören", "Özlem", "Hüseyin", "Inès", "Gaël", "Léon",
};
