// Guards against: a change to the design's field table (or to the code that walks it) that moves,
// renames, drops or adds a member of the list reply, or that reads an uploaded design into other
// places than before. The reply is compared byte for byte with its golden file, and the app's
// golden upload body is read back into the design it describes.
#include <gtest/gtest.h>

#include "platform/core/PartsCatalogue.h"
#include "server/protocol/DesignForm.h"
#include "server/protocol/FormBody.h"
#include "server/protocol/ListReply.h"
#include "tests/support/Golden.h"

namespace {

// Every value distinct, so a value written under another name shows.
Store::Page samplePage() {
  Store::Page page;
  page.total = 7;
  page.version = 3;
  Store::Listed a;
  a.infoNo = 4200000000042;
  a.design.baseId = 10003;
  a.design.baseColorType = 2;
  for (size_t k = 0; k < a.design.values.size(); ++k) a.design.values[k] = int32_t(11 + k);
  a.design.jewels.resize(2);
  for (size_t j = 0; j < 2; ++j)
    for (size_t k = 0; k < a.design.jewels[j].values.size(); ++k)
      a.design.jewels[j].values[k] = int32_t(1000 * (j + 1) + k);
  a.likes = 5;
  a.downloads = 9;
  Store::Listed b;
  b.infoNo = 4200000000043;
  b.design.baseId = 10000;
  page.designs = {a, b};
  return page;
}

}  // namespace

TEST(ListReplyGolden, SharedEntryAndTheCallersHeadAndTail) {
  auto entry = ListReply::encode(samplePage(), 0);
  lumitest::expectGolden("list_entry.json", entry->bytes);
  lumitest::expectGolden("list_reply.json",
                         ListReply::head(1700000000, "0123456789abcdef0123456789abcdef", "abcdefghij0123456789") +
                             entry->bytes + ListReply::tail({true, false}));
}

TEST(ListReplyGolden, TheAppsUploadBodyReadsAsTheDesignItDescribes) {
  auto path = PartsCatalogue::defaultPath();
  ASSERT_TRUE(path) << path.error();
  auto catalogue = PartsCatalogue::load(path.value());
  ASSERT_TRUE(catalogue) << catalogue.error();
  const std::string body = lumitest::readGolden("upload_form.txt");
  ASSERT_FALSE(body.empty()) << "tests/data/golden/upload_form.txt is written by the app's golden test";
  auto d = DesignForm::read(FormBody::parse(body), catalogue.value());
  ASSERT_TRUE(d) << d.reason();
  EXPECT_EQ(d.value().baseId, 10002);
  EXPECT_EQ(d.value().baseColorType, 3);
  EXPECT_EQ(d.value().values, (std::array<int32_t, 9>{100000, 0, 50000, 899, 25000, 75000, 10000, 20000, 30000}));
  ASSERT_EQ(d.value().jewels.size(), 2u);
  EXPECT_EQ(d.value().jewels[0].values, (std::array<int32_t, 12>{100003, 2, 50000, -1250000, -1250000, 30000000, 100000,
                                                                 0, 899, 20000, 40000, 60000}));
  EXPECT_EQ(d.value().jewels[1].values,
            (std::array<int32_t, 12>{100004, 3, 125000, 9000000, 0, -1, 0, 10000, 70000, 100000, 100000, 100000}));
}
