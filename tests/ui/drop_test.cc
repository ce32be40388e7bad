// Files dropped on the window: the URI lists a drag brings, and which drops the window takes and
// what each makes of them, over real files.
#include "ui/drop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_files.h"
#include "tests/ui/ui_fixture.h"

namespace tarnbeck::testing {
namespace {

using ui::Drop;
using ui::DropTarget;

TEST(DropTest, AUriListGivesItsLocalPathsByteForByte) {
  struct Case {
    std::string list;
    std::optional<std::vector<std::string>> paths;
  };
  using Paths = std::vector<std::string>;
  const Case cases[] = {
      {"file:///home/u/a.txt\r\n", Paths{"/home/u/a.txt"}},
      {"file:///home/u/a%20b.txt\r\nfile:///home/u/c.txt",
       Paths{"/home/u/a b.txt", "/home/u/c.txt"}},
      {"# a comment\nfile://localhost/x\n\n", Paths{"/x"}},
      // Escapes are bytes: Cyrillic in UTF-8, and a name that is not UTF-8 at all.
      {"file:///%D0%BE%D1%82%D1%87%D1%91%D1%82", Paths{"/отчёт"}},
      {"file:///caf%E9%3F", Paths{"/caf\xE9?"}},
      {"file:///a%0Db", Paths{"/a\rb"}},  // refused later, by PlanDrop
      {"", std::nullopt},
      {"# nothing\r\n", std::nullopt},
      {"http://example.org/a.txt", std::nullopt},
      {"file://server/share/a.txt", std::nullopt},  // another machine's file
      {"file:///a.txt\nhttp://example.org/", std::nullopt},
      {"file:///bad%2", std::nullopt},
      {"file:///bad%zz", std::nullopt},
      {"file:///nul%00", std::nullopt},
      {"/home/u/a.txt", std::nullopt},  // a path is no URI
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(ui::LocalPathsOfUriList(c.list), c.paths);
  }
}

class DropPlanTest : public UiTest {
 protected:
  std::string from = MakeFolder("from");
  std::string other = MakeFolder("other");
  std::string a = MakeFile("from/a.bin");
  std::string b = MakeFile("from/b.bin");
  std::string c = MakeFile("other/c.bin");
};

TEST_F(DropPlanTest, EachTargetTakesWhatItIsFor) {
  struct Case {
    const char* what;
    DropTarget target;
    std::vector<std::string> paths;
    Drop::Kind kind;
    std::string taken;  // the list text, or the path
  };
  const std::string cr(1, engine::kCR);
  const Case cases[] = {
      {"a file on the window", DropTarget::kWindow, {a}, Drop::Kind::kSources, a},
      {"two files on the source box",
       DropTarget::kSourceBox,
       {a, b},
       Drop::Kind::kSources,
       NativePath(from + "/") + cr + "a.bin" + cr + "b.bin"},
      {"files of two folders", DropTarget::kWindow, {a, c}, Drop::Kind::kRefused, ""},
      {"a folder as the source", DropTarget::kSourceBox, {from}, Drop::Kind::kRefused, ""},
      {"a missing file",
       DropTarget::kWindow,
       {NativePath(from + "/gone.bin")},
       Drop::Kind::kRefused,
       ""},
      {"a folder on the destination box",
       DropTarget::kDestinationBox,
       {other},
       Drop::Kind::kDestination,
       other},
      {"a file on the destination box", DropTarget::kDestinationBox, {a}, Drop::Kind::kRefused, ""},
      {"two folders on the destination box",
       DropTarget::kDestinationBox,
       {from, other},
       Drop::Kind::kRefused,
       ""},
      {"a file on the sound box", DropTarget::kSoundBox, {a}, Drop::Kind::kSound, a},
      {"a folder on the sound box", DropTarget::kSoundBox, {from}, Drop::Kind::kRefused, ""},
      {"two files on the sound box", DropTarget::kSoundBox, {a, b}, Drop::Kind::kRefused, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const Drop drop = ui::PlanDrop(app, k.target, k.paths);
    EXPECT_EQ(drop.kind, k.kind);
    if (k.kind == Drop::Kind::kSources) {
      EXPECT_EQ(drop.sources.text, k.taken);
      EXPECT_EQ(drop.sources.count, static_cast<int>(k.paths.size()));
    } else if (k.kind != Drop::Kind::kRefused) {
      EXPECT_EQ(drop.path, k.taken);
    }
  }
}

// A name holding a CR cannot be carried by a source list; while a job runs (the browse buttons
// are off) neither the source nor the destination is taken.
TEST_F(DropPlanTest, ANameWithACRAndADropDuringAJobAreRefused) {
  const std::string odd = MakeFileNamedWithCR("from/a\rb");
  EXPECT_EQ(ui::PlanDrop(app, DropTarget::kWindow, {odd}).kind, Drop::Kind::kRefused);
  form.BtSource.SetEnabled(false);
  form.BtDestination.SetEnabled(false);
  EXPECT_EQ(ui::PlanDrop(app, DropTarget::kSourceBox, {a}).kind, Drop::Kind::kRefused);
  EXPECT_EQ(ui::PlanDrop(app, DropTarget::kDestinationBox, {other}).kind, Drop::Kind::kRefused);
  EXPECT_EQ(ui::PlanDrop(app, DropTarget::kSoundBox, {a}).kind, Drop::Kind::kSound);
}

// Dropped sources are taken as the source dialog's choice: the list, the quoted box, Start on,
// the figures of the last job gone.
TEST_F(DropPlanTest, DroppedSourcesAreTakenAsTheDialogsChoice) {
  form.Ed_Source.SetChangeHandler([this] { ui::SourceChanged(ui); });
  form.V_El_Time.SetText("0:00:09");
  ui::TakeDrop(ui, ui::PlanDrop(app, DropTarget::kWindow, {a, b}));
  EXPECT_EQ(app.sources.Get().count, 2);
  EXPECT_EQ(form.Ed_Source.Text(), "\"" + a + "\"\"" + b + "\"");
  EXPECT_TRUE(form.BtStrt.Enabled());
  EXPECT_EQ(form.V_El_Time.Text(), "");
  ui::TakeDrop(ui, ui::PlanDrop(app, DropTarget::kDestinationBox, {other}));
  EXPECT_EQ(form.Ed_Destination.Text(), other);
}

}  // namespace
}  // namespace tarnbeck::testing
