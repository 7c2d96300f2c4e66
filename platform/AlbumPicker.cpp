/*
 * Takes a picture for a pending pick, from the chooser or from a drop, and copies it into the data
 * directory. open marks the pick as pending and starts the chooser in a window; both sources end
 * in answer, which checks name, size and content before it touches the stored files. Refusals go
 * through refuse and leave the pick open.
 */
#include "platform/AlbumPicker.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/ReadFile.h"

namespace {
const char* const kExtensions[] = {".png", ".jpg", ".jpeg"};

std::string lowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // The unsigned char parameter keeps bytes above 127 from reaching tolower as negative values,
  // which it does not allow.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}
}  // namespace

AlbumPicker::~AlbumPicker() { stopChooser(); }

bool AlbumPicker::isPictureName(const std::string& path) {
  const std::string ext = lowerExtension(path);
  return std::any_of(std::begin(kExtensions), std::end(kExtensions), [&](const char* e) { return ext == e; });
}

void AlbumPicker::open(const std::string& title, const std::string& outputFileName) {
  title_ = title;
  outputName_ = outputFileName;
  // Set before onOpen, because fileDropped ignores a file while nothing is pending and the host
  // may answer from inside that call.
  pending_ = true;
  if (onOpen) onOpen(title);
  if (!window_ || child_ > 0) return;  // headless: the script answers; a chooser already up stays
  if (!startChooser()) {
    SDL_Log("no file chooser (zenity or kdialog) could be started; drop a picture onto the window instead");
    if (failure_) failure_({true, PictureFault::None, "no file chooser (zenity or kdialog) on PATH"});
  }
}

Status AlbumPicker::refuse(PictureFault fault, std::string detail) {
  if (failure_) {
    Failure f = failure_;  // the action may set a new one
    f({false, fault, detail});
  } else {
    SDL_Log("album picker: %s", detail.c_str());
  }
  return Error{std::move(detail)};
}

void AlbumPicker::fileDropped(const std::string& path) {
  if (!pending_) return;
  (void)answer(path);  // a refusal is reported by answer
}

Status AlbumPicker::answer(const std::string& picturePath) {
  if (!pending_) return Error{"no album pick is pending: open the album picker first"};
  if (!isPictureName(picturePath))
    return refuse(PictureFault::NotAPicture, "not a PNG or JPEG picture: " + picturePath);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(picturePath, ec))
    return refuse(PictureFault::NotAPicture, "no such picture file: " + picturePath);
  // A photo is a few megabytes; anything far larger would stall the frame it is read in.
  constexpr std::uintmax_t kMaxBytes = 64u << 20;
  // A failed size query returns the largest possible value, so it is refused here as well.
  if (std::filesystem::file_size(picturePath, ec) > kMaxBytes)
    return refuse(PictureFault::TooLarge, "the picture file is larger than 64 MB: " + picturePath);
  auto read = readWholeFile(picturePath);
  if (!read) return refuse(PictureFault::NotAPicture, read.error());
  if (read->empty()) return refuse(PictureFault::NotAPicture, "the picture file is empty: " + picturePath);
  // The cap of 64 MB, 67108864 bytes, keeps the size within int.
  SDL_RWops* rw = SDL_RWFromConstMem(read->data(), int(read->size()));
  // Looks at the bytes, not the name: JPEG data in a file called .png passes.
  const bool picture = rw && (IMG_isPNG(rw) || IMG_isJPG(rw));
  if (rw) SDL_RWclose(rw);
  if (!picture) return refuse(PictureFault::NotAPicture, "not a PNG or JPEG picture: " + picturePath);

  std::string ext = lowerExtension(picturePath);
  if (ext == ".jpeg") ext = ".jpg";
  // Copies under all three extensions go, so an earlier .png does not linger beside a new .jpg.
  // The bytes are already in memory, so even picking the earlier copy itself works.
  for (const char* e : kExtensions) (void)dataDir_.remove(outputName_ + e);
  const std::string name = outputName_ + ext;
  if (Status st = dataDir_.writeBytes(name, read.value()); !st) return st;
  // The pick is closed and the chooser stopped before the completion runs; a new open from there
  // would otherwise find the old child and start no chooser.
  pending_ = false;
  stopChooser();  // a drop may answer while the chooser is still up
  if (completion_) {
    Completion c = completion_;  // the completion may set a new one
    c(dataDir_.path(name));
  }
  return Status::success();
}
