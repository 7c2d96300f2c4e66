// Guards against: a change to the design's field table (or to the code that walks it) that moves,
// renames, drops or adds a field of the upload form, or that reads a list reply's design into
// other record fields than before, or that changes the gallery's printer. The upload body is compared byte for byte
// with its golden file; the list reply read is the server's own golden reply.
#include "platform/HttpClient.h"
#include "tests/app/gallery/GalleryFixture.h"
#include "tests/support/Golden.h"
#include "tests/support/SampleRecords.h"

using namespace gallerytest;

namespace {
class DesignFormsGolden : public GalleryTest {};

structJewel jewel(int32_t id, int32_t colorType, float scale, float rotate, Vec2 pos, Color c1, Color c2) {
  structJewel j = lumitest::sampleJewel(id, colorType, scale, rotate, pos, c1, c2);
  j.indexPos = 41;   // not sent
  j.itemAddID = 42;  // not sent
  return j;
}
}  // namespace

TEST_F(DesignFormsGolden, UploadFormBody) {
  setUploadBase();
  util_ItemInfo::g_baseColor1.a = 0.25f;  // not sent
  lumitest::putJewels({jewel(100003, 2, 0.5f, -12.5f, {-12.5f, 300}, {1, 0, 0.009f, 1}, {0.2f, 0.4f, 0.6f, 1}),
                       jewel(100004, 3, 1.25f, 90, {0, -0.00001f}, {0, 0.1f, 0.7f, 1}, {1, 1, 1, 1})});
  lumitest::expectGolden("upload_form.txt", HttpClient::formEncode(obj_sharePanel::designForm(canvas())));
}

TEST_F(DesignFormsGolden, ListReplyEntryIsReadIntoTheRecordFields) {
  const Json body = Json::parse(lumitest::readGolden("list_reply.json"), nullptr, false);
  ASSERT_TRUE(body.is_object()) << "tests/data/golden/list_reply.json is written by the server's golden test";
  obj_networkPanel::Page page;
  std::string problem;
  ASSERT_TRUE(obj_networkPanel::readPage(body, page, problem)) << problem;
  EXPECT_EQ(page.ttlCnt, 7);
  ASSERT_EQ(page.getCnt, 2);
  const saveItemInfo& r = page.items[0];
  EXPECT_EQ(r.infoNo, 4200000000042);
  EXPECT_EQ(r.baseID, 10003);
  EXPECT_EQ(r.basecolorType, 2);
  const int32_t colors[] = {r.baseColor1_r, r.baseColor1_g, r.baseColor1_b, r.baseColor2_r, r.baseColor2_g,
                            r.baseColor2_b, r.baseColor3_r, r.baseColor3_g, r.baseColor3_b};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(colors[k], 11 + k) << "base colour channel " << k;
  EXPECT_EQ(r.goodCnt, 5);
  EXPECT_EQ(r.dlcnt, 9);
  EXPECT_EQ(r.chkGood, 1);
  ASSERT_EQ(r.jitemCnt, 2);
  for (int j = 0; j < 2; ++j) {
    const saveJewelInfo& w = r.structJewelArr[size_t(j)];
    // The server's values in wire order: itemID, itemColortype, scale, rotate, posX, posY, colours.
    const int32_t got[] = {w.itemID,       w.itemColortype, w.scale,        w.rotate,
                           w.posX,         w.posY,          w.itemColor1_r, w.itemColor1_g,
                           w.itemColor1_b, w.itemColor2_r,  w.itemColor2_g, w.itemColor2_b};
    for (int k = 0; k < 12; ++k) EXPECT_EQ(got[k], 1000 * (j + 1) + k) << "jewel " << j << " value " << k;
  }
  EXPECT_EQ(page.items[1].jitemCnt, 0);
  EXPECT_EQ(page.items[1].chkGood, 0);
}

TEST_F(DesignFormsGolden, GalleryPrinterOfAPage) {
  openWith(8, {design(5'000'000'001, 2, 41, 1), design(7, 0)});
  lumitest::expectGolden("gallery_printer.json", gallery().toJson().dump());
}
