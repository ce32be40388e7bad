#include "tests/engine/engine_fixture.h"

#include <algorithm>
#include <filesystem>

#include "engine/job_control.h"
#include "engine/source_list.h"
#include "platform/clock.h"
#include "tests/support/test_files.h"

namespace tarnbeck::testing {

platform::BlockCounts FaultyFileSystem::CopyBlock(platform::File& source,
                                                  platform::File& destination,
                                                  std::span<std::byte> buffer) const {
  if (on_block) on_block(blocks);
  const std::int64_t failing_after = failing_read_after_blocks;
  if (failing_after >= 0 && blocks >= failing_after) return {.read_failed = true};
  ++blocks;
  const std::int64_t limit = write_limit;
  if (limit < 0) return target().CopyBlock(source, destination, buffer);

  // Read the block, then let the destination take only what is left under the limit.
  auto read = source.Read(buffer);
  if (!read.ok()) return {.read_failed = true};
  const std::int64_t room = std::max<std::int64_t>(0, limit - written);
  const std::int64_t take = std::min(read.value(), room);
  std::int64_t took = 0;
  if (take > 0) {
    auto wrote = destination.Write(buffer.first(static_cast<std::size_t>(take)));
    took = wrote.ok() ? wrote.value() : 0;
  }
  written += took;
  return {.read = read.value(), .written = took};
}

std::optional<std::int64_t> FaultyFileSystem::FreeSpace(const std::string& folder) const {
  if (free_space_unknown) return std::nullopt;
  if (free_space >= 0) return free_space.load();
  return target().FreeSpace(folder);
}

platform::Result<std::string> FaultyFileSystem::ReadWholeFile(const std::string& path,
                                                              std::int64_t max_bytes) const {
  if (path == unreadable_whole_file) {
    return platform::Status::Error(platform::ErrorKind::kAccessDenied, "refused: " + path);
  }
  return target().ReadWholeFile(path, max_bytes);
}

EngineTest::~EngineTest() { engine::EndRunningJob(ctx); }

EngineTest::EngineTest()
    : source_folder(dir.Path("from")),
      dest_folder(dir.Path("to")),
      ctx{
          .form = form,
          .job = job,
          .texts = texts,
          .fs = fs,
          .clock = platform::SystemClock(),
          .sound = sound,
      } {
  std::filesystem::create_directory(source_folder);
  std::filesystem::create_directory(dest_folder);
  texts.UseMessageTable(engine::kEnglishMessages);
  texts.Set(engine::LanguageText::BtStrt_Start, "Start");
  texts.Set(engine::LanguageText::BtStrt_Stop, "Stop");
  texts.Set(engine::LanguageText::F_SuccessSession, "Copied");
  texts.Set(engine::LanguageText::F_AbortSession, "Not copied");
  // Options as a test expects them unless it says otherwise.
  form.CB_DelSuccessSession.SetTicked(false);
  form.CB_ExitOnEnd.SetTicked(false);
  form.CB_VerifyFiles.SetTicked(true);
  SetDestination(dest_folder);
}

std::string EngineTest::MakeSource(const std::string& name, std::int64_t size, std::uint32_t seed) {
  const std::string path = source_folder + "/" + name;
  WriteRandomFile(path, size, seed);
  return path;
}

std::string EngineTest::DestPath(const std::string& name) const { return dest_folder + "/" + name; }

void EngineTest::SetSingleSource(const std::string& path) {
  job.SetSourceList(path, 1);
  form.Ed_Source.SetText(path);
}

void EngineTest::SetSources(const std::vector<std::string>& names) {
  std::string list = source_folder + "/";
  for (const std::string& name : names) list += engine::kCR + name;
  const int count = engine::CountSourceItems(list);
  job.SetSourceList(list, count);
  form.Ed_Source.SetText(engine::FormatSourceBox(list, count));
}

void EngineTest::SetDestination(const std::string& folder) { form.Ed_Destination.SetText(folder); }

void EngineTest::Click() {
  engine::StartStopClick(ctx);
  // A Stop starts its sound aside; let it end so that what was played is settled.
  if (job.SoundThread.joinable()) job.SoundThread.join();
}

void EngineTest::RunJob() {
  Click();
  ASSERT_TRUE(job.CopyWorker.joinable()) << "the job did not start";
  WaitForJobEnd();
}

void EngineTest::WaitForJobEnd() {
  ASSERT_TRUE(engine::WaitForCopyWorker(ctx, 60'000)) << "the job did not end";
  engine::JoinCopyWorker(ctx);
}

std::vector<std::string> EngineTest::MessageTexts() const { return dialogs.MessageTexts(); }

}  // namespace tarnbeck::testing
