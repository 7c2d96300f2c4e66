// Built with LUMI_TEST_EXTRA_FIELDS: the design field table has a field more for a design
// ("extraBase") and one more for each jewel ("extraJewel", kept in the save file as "xjw").
// Guards against: a form (the save file, the upload, the list reply, the compact form of the
// autosave), or the server's store, that names its fields by hand and so drops,
// misplaces or refuses a field added to the table; a new field the server does not check
// against its range.
#include <gtest/gtest.h>

#include "storage/DesignForms.h"
#include "tests/server/ServerHarness.h"

namespace {

static_assert(designfields::designOrder(designfields::Form::kUpload).count == 13, "built without the extra fields");

// A design the server takes, with the added fields set.
saveItemInfo sample(const PartsCatalogue& catalogue) {
  saveItemInfo r;
  r.baseID = catalogue.bases.front().id;
  r.basecolorType = 2;
  r.baseColor2_g = 4321;
  r.extraBase = 7;
  r.jitemCnt = 2;
  for (int j = 0; j < 2; ++j) {
    saveJewelInfo& w = r.structJewelArr[size_t(j)];
    w.itemID = catalogue.jewels[size_t(j)].id;
    w.itemColortype = 1;
    w.scale = 50000 + j;
    w.posY = -7 - j;
    w.itemColor2_b = 99;
    w.extraJewel = j == 0 ? -3 : 5;
  }
  return r;
}

class ExtraField : public testing::TestWithParam<Backend> {};

}  // namespace

TEST(ExtraFieldForms, SaveFileAndUploadFormCarryTheAddedFields) {
  saveItemInfo r;
  r.baseID = 10001;
  r.extraBase = 7;
  r.jitemCnt = 1;
  r.structJewelArr[0].extraJewel = -3;
  r.structJewelArr[99].extraJewel = 2;  // every one of the 100 groups is written
  std::string text = "{";
  DesignForms::appendSaveMembers(text, 0, r);
  text[1] = ' ';
  text += "}";
  EXPECT_NE(text.find("\"si0jitemCnt\":1,\"si0extraBase\":7,\"si0JW0itemID\""), std::string::npos)
      << text.substr(0, 300);
  EXPECT_NE(text.find("\"si0JW0icol1_b\":0,\"si0JW0xjw\":-3,\"si0JW1itemID\""), std::string::npos);
  saveItemInfo back;
  bool exists = false;
  ASSERT_TRUE(DesignForms::readSaveMembers(Json::parse(text), 0, back, exists));
  EXPECT_TRUE(exists);
  EXPECT_EQ(back, r);

  const DesignForms::Fields f = DesignForms::uploadFields(r);
  ASSERT_EQ(f.size(), 13u + 13u);
  EXPECT_EQ(f[12], (std::pair<std::string, std::string>{"extraBase", "7"}));
  EXPECT_EQ(f[25], (std::pair<std::string, std::string>{"jwextraJewel0", "-3"}));

  // The compact form (the autosave's kept design) lists the design's values and a jewel's.
  EXPECT_EQ(DesignForms::valuesOf(r), Json::array({0, 0, 0, 0, 0, 0, 0, 0, 0, 7}));
  EXPECT_EQ(DesignForms::valuesOf(r.structJewelArr[0]), Json::array({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -3}));
  saveItemInfo compact;
  ASSERT_TRUE(DesignForms::setValues(compact, DesignForms::valuesOf(r).get<std::vector<int32_t>>()));
  ASSERT_TRUE(DesignForms::setValues(compact.structJewelArr[0],
                                     DesignForms::valuesOf(r.structJewelArr[0]).get<std::vector<int32_t>>()));
  EXPECT_EQ(compact.extraBase, 7);
  EXPECT_EQ(compact.structJewelArr[0].extraJewel, -3);
  EXPECT_FALSE(DesignForms::setValues(compact, std::vector<int32_t>(9))) << "a list of the old length";
}

TEST_P(ExtraField, TravelsThroughTheUploadAndTheListing) {
  ServerHarness server(GetParam(), ServerHarness::defaultConfig());
  ASSERT_TRUE(server.ok()) << server.error();
  const std::string device = server.newDevice();
  const saveItemInfo sent = sample(server.catalogue());

  auto up = server.signedPost("app_updataTiaraData.php", device, DesignForms::uploadFields(sent));
  ASSERT_EQ(up.json.value("errorstatus", -1), 0) << up.json.dump();

  // Listed for another device: the poster's own listing marks its design as liked.
  auto listed = server.signedPost("app_getDataListTiara.php", server.newDevice(),
                                  {{"PAGEITEMCNT", "6"}, {"pageCnt", "1"}, {"selectMode", "1"}});
  ASSERT_EQ(listed.json.value("getCnt", -1), 1) << listed.json.dump();
  EXPECT_EQ(listed.json.value("extraBase0", -1), 7);
  EXPECT_EQ(listed.json.value("jw0extraJewel1", -1), 5);
  saveItemInfo back;
  ASSERT_EQ(DesignForms::readListEntry(listed.json, 0, back), "");
  back.infoNo = 0;
  EXPECT_EQ(back, sent);
}

TEST_P(ExtraField, TheServerChecksTheAddedFieldsLikeAnyOther) {
  ServerHarness server(GetParam(), ServerHarness::defaultConfig());
  ASSERT_TRUE(server.ok()) << server.error();
  const std::string device = server.newDevice();
  struct Case {
    const char* what;
    const char* field;
    const char* value;  // nullptr: left out
  } cases[] = {
      {"design field above its range", "extraBase", "10"},
      {"design field left out", "extraBase", nullptr},
      {"jewel field below its range", "jwextraJewel1", "-6"},
      {"jewel field left out", "jwextraJewel0", nullptr},
  };
  for (const Case& c : cases) {
    DesignForms::Fields f;
    for (auto& [name, value] : DesignForms::uploadFields(sample(server.catalogue()))) {
      if (name != c.field) f.emplace_back(name, value);
      else if (c.value) f.emplace_back(name, c.value);
    }
    auto up = server.signedPost("app_updataTiaraData.php", device, f);
    EXPECT_NE(up.json.value("errorstatus", 0), 0) << c.what << ": " << up.json.dump();
  }
  auto counts = server.store().counts();
  ASSERT_TRUE(counts) << counts.error();
  EXPECT_EQ(counts->designs, 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, ExtraField, testing::Values(Backend::kSqlite, Backend::kPostgres), backendName);
