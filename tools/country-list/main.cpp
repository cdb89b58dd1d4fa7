// tunora-country-list ISO_3166_JSON ZH_CN_MO OUTPUT_PLIST
// Writes the sign-in screen's country list: every region that Debian's
// libphonenumber knows a calling code for, named in Chinese by iso-codes'
// zh_CN translation, ordered by calling code and then name, with 中国 / 86
// at index 40, where the sign-in screen keeps its default.

#include <QFile>
#include <QString>
#include <QXmlStreamWriter>

#include <phonenumbers/phonenumberutil.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// The required index of the default entry. placeDefault fails when the list has 40 or fewer
// entries.
constexpr std::size_t kDefaultIndex = 40;
const QString kDefaultName = QStringLiteral("中国");

struct Country {
  QString name;
  int code = 0;
};

// nullopt only when the file cannot be opened; an empty file gives an empty array.
std::optional<QByteArray> readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

// The translations of a GNU message catalogue (.mo), original to translated.
std::map<std::string, QString> readCatalogue(const QByteArray& data) {
  std::map<std::string, QString> translations;
  // Reads four bytes in the machine's byte order, or nullopt when they would run past the end.
  const auto word = [&](std::size_t offset) -> std::optional<quint32> {
    if (offset + 4 > static_cast<std::size_t>(data.size())) return std::nullopt;
    quint32 value = 0;
    std::memcpy(&value, data.constData() + offset, 4);
    return value;
  };
  // Entry i of a table is 8 bytes, a length then an offset. For index 2 they are read at table +
  // 16 and table + 20, and the string must lie wholly inside the data.
  const auto text = [&](std::size_t table, quint32 index) -> std::optional<QByteArray> {
    const auto length = word(table + index * 8);
    const auto offset = word(table + index * 8 + 4);
    if (!length || !offset || std::size_t(*offset) + *length > static_cast<std::size_t>(data.size()))
      return std::nullopt;
    return data.mid(*offset, *length);
  };
  // Header words: the magic word at 0, the entry count at 8, and the offsets of the two string
  // tables at 12 and 16. A wrong magic word or short data gives an empty map.
  const auto magic = word(0);
  const auto count = word(8);
  const auto originals = word(12);
  const auto translated = word(16);
  if (!magic || *magic != 0x950412de || !count || !originals || !translated) return translations;
  for (quint32 i = 0; i < *count; ++i) {
    const auto original = text(*originals, i);
    const auto translation = text(*translated, i);
    // Entries whose strings fall outside the data are skipped, not treated as fatal.
    if (!original || !translation) continue;
    // A message with a context is stored as "context\x04message".
    const QByteArray message = original->mid(original->indexOf('\x04') + 1);
    // A later entry with the same message overwrites an earlier one.
    translations[message.toStdString()] = QString::fromUtf8(*translation);
  }
  return translations;
}

// Keeps only regions whose alpha_2 code libphonenumber supports. A region is named by the
// catalogue's translation of its English name, or by the English name when none exists.
std::vector<Country> countries(const nlohmann::json& isoCodes,
                               const std::map<std::string, QString>& chinese) {
  const auto* phoneNumbers = i18n::phonenumbers::PhoneNumberUtil::GetInstance();
  std::set<std::string> regions;
  phoneNumbers->GetSupportedRegions(&regions);
  std::vector<Country> list;
  for (const auto& entry : isoCodes.at("3166-1")) {
    const std::string region = entry.value("alpha_2", "");
    if (regions.count(region) == 0) continue;
    const std::string name = entry.value("name", "");
    const auto translation = chinese.find(name);
    list.push_back({translation != chinese.end() ? translation->second : QString::fromStdString(name),
                    phoneNumbers->GetCountryCodeForRegion(region)});
  }
  // Orders by calling code, then by QString comparison of names, which compares UTF-16 code units.
  std::sort(list.begin(), list.end(), [](const Country& a, const Country& b) {
    return a.code != b.code ? a.code < b.code : a.name < b.name;
  });
  return list;
}

// Moves the first entry named kDefaultName to index 40. Since the list had more than 40 entries
// before the erase, inserting at 40 stays in range. Returns false when the entry is missing, the
// list is too short, or its code is not 86.
bool placeDefault(std::vector<Country>& list) {
  const auto found = std::find_if(list.begin(), list.end(),
                                  [](const Country& country) { return country.name == kDefaultName; });
  if (found == list.end() || list.size() <= kDefaultIndex) return false;
  const Country china = *found;
  list.erase(found);
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(kDefaultIndex), china);
  return china.code == 86;
}

// Writes an array of dicts, each with a name and a code, the code stored as a string.
bool writePropertyList(const std::vector<Country>& list, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QXmlStreamWriter xml(&file);
  xml.setAutoFormatting(true);
  xml.writeStartDocument();
  xml.writeStartElement(QStringLiteral("plist"));
  xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
  xml.writeStartElement(QStringLiteral("array"));
  for (const Country& country : list) {
    xml.writeStartElement(QStringLiteral("dict"));
    xml.writeTextElement(QStringLiteral("key"), QStringLiteral("name"));
    xml.writeTextElement(QStringLiteral("string"), country.name);
    xml.writeTextElement(QStringLiteral("key"), QStringLiteral("code"));
    xml.writeTextElement(QStringLiteral("string"), QString::number(country.code));
    xml.writeEndElement();
  }
  // writeEndDocument also closes the array and plist elements still open.
  xml.writeEndDocument();
  // Succeeds only if both the XML writer and the file report no error.
  return !xml.hasError() && file.error() == QFile::NoError;
}

}  // namespace

// Exit code 2 is for wrong usage and 1 for every other failure.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tunora-country-list ISO_3166_JSON ZH_CN_MO OUTPUT_PLIST\n");
    return 2;
  }
  const auto isoText = readFile(QString::fromLocal8Bit(argv[1]));
  const auto catalogue = readFile(QString::fromLocal8Bit(argv[2]));
  if (!isoText || !catalogue) {
    std::fprintf(stderr, "tunora-country-list: cannot read the iso-codes files\n");
    return 1;
  }
  // Parsing without exceptions yields a discarded value on bad JSON, which the object check below
  // rejects.
  const auto isoCodes = nlohmann::json::parse(isoText->begin(), isoText->end(), nullptr, false);
  if (!isoCodes.is_object() || !isoCodes.contains("3166-1")) {
    std::fprintf(stderr, "tunora-country-list: %s is not the ISO 3166-1 list\n", argv[1]);
    return 1;
  }
  std::vector<Country> list = countries(isoCodes, readCatalogue(*catalogue));
  // Refuses to write a list that lacks the default at its fixed index.
  if (!placeDefault(list)) {
    std::fprintf(stderr, "tunora-country-list: no %s / 86 to put at index %zu\n", qPrintable(kDefaultName),
                 kDefaultIndex);
    return 1;
  }
  if (!writePropertyList(list, QString::fromLocal8Bit(argv[3]))) {
    std::fprintf(stderr, "tunora-country-list: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
