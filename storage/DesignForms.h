#pragma once
// A save record in each of the forms it travels in: its members in the save file, the fields of
// the upload form, and its entry in a list reply. Each walks the field table
// (platform/core/DesignFields.h), so a field added there reaches every form at once. Needs
// nothing of the engine: the save file, the upload and the gallery build on these.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Json.h"
#include "platform/core/Result.h"
#include "storage/saveItemInfo.h"

class DesignForms {
 public:
  using Fields = std::vector<std::pair<std::string, std::string>>;

  // Appends design k's members ("si" k ...), all 100 jewel groups whatever jitemCnt says; an entry
  // missing from the record's jewel array is written as zeros.
  static void appendSaveMembers(std::string& out, int32_t k, const saveItemInfo& record);
  // A parsed save file: its top-level members by name, each kept only as the integer it is or
  // as not being one, since the reader needs nothing else. Read in one pass without building a
  // document, into one hash table over one buffer of names: a file of 20 designs has over 18000
  // members, each looked up once. A member named twice keeps its last value, as a JSON document
  // would.
  class SaveFile {
   public:
    struct Member {
      enum class Kind { Integer, TooLarge, NotInteger } kind = Kind::NotInteger;
      int64_t value = 0;  // when Integer
    };
    // An empty, failed file when `text` is not one JSON object.
    static SaveFile parse(std::string_view text);
    bool isObject() const { return object_; }
    const Member* find(std::string_view name) const;

   private:
    struct Reader;
    struct Slot {
      size_t at = 0, size = 0;  // the name, in names_
      bool used = false;
      Member member;
    };
    bool object_ = false;
    std::string names_;
    std::vector<Slot> slots_;  // open addressing; a power of two, at most half used
    size_t used_ = 0;
    size_t slotOf(std::string_view name) const;  // where the name is, or the free slot it would take
    Member& insert(std::string_view name);
  };
  // Reads design k's members over `record` (fields the file does not hold keep their values);
  // `exists` tells whether its base id is above 0. Every member must be there, a 32-bit integer.
  static Status readSaveMembers(const SaveFile& file, int32_t k, saveItemInfo& record, bool& exists);

  // A save file member: present, an integer in the 32-bit range.
  static Result<int32_t> readSaveInt(const SaveFile& file, const std::string& key);
  static void appendInt(std::string& out, int64_t v);

  // The upload form's design fields: the design's, then jitemCnt jewels' ("jw" name j).
  static Fields uploadFields(const saveItemInfo& record);

  // The compact form (the autosave's kept design, the gallery's printer): the design's values
  // (designfields::kValueOrder, the base colours) as one list, a jewel as the list of its upload
  // fields in upload order. The readers fail on a list of another length.
  static Json valuesOf(const saveItemInfo& record);
  static Json valuesOf(const saveJewelInfo& jewel);
  static Status setValues(saveItemInfo& record, const std::vector<int32_t>& values);
  static Status setValues(saveJewelInfo& jewel, const std::vector<int32_t>& values);

  // Reads required integer keys of a list reply, keeping the first problem; a 32-bit field
  // takes the low 32 bits of the value.
  struct ListReader {
    const Json& body;
    std::string problem;
    int64_t big(const std::string& key);
    int32_t small(const std::string& key) { return int32_t(uint32_t(uint64_t(big(key)))); }
  };

  // Reads design i of a list reply into `record`, whose jewel array holds 100 entries; what went
  // wrong, or empty. Every key must be there, an integer; 32-bit fields take its low 32 bits.
  static std::string readListEntry(const Json& reply, int32_t i, saveItemInfo& record);
};
