/*
 * Turns an image stored as raw resource data into a Canvas holding the drawn picture.
 * DecodeBannerResource copies the resource bytes into a movable global block, wraps the block in a
 * COM stream, lets GDI+ decode a bitmap from the stream and make a GDI bitmap of it, and draws
 * that into a new canvas. The small holder classes free the block, release the stream and dispose
 * of the GDI+ image on every way out; each failure gives an empty canvas.
 */
#include "wizard/banners.h"

#include <objidl.h>

#include <cstring>

#include "base/win/gdiplus_flat.h"

namespace orvane {
namespace {

class GlobalMemory {
 public:
  explicit GlobalMemory(SIZE_T size) : memory_(GlobalAlloc(GMEM_MOVEABLE, size)) {}
  GlobalMemory(const GlobalMemory&) = delete;
  GlobalMemory& operator=(const GlobalMemory&) = delete;
  ~GlobalMemory() {
    if (memory_) GlobalFree(memory_);
  }
  HGLOBAL get() const { return memory_; }

 private:
  HGLOBAL memory_;
};

class StreamRef {
 public:
  StreamRef() = default;
  StreamRef(const StreamRef&) = delete;
  StreamRef& operator=(const StreamRef&) = delete;
  ~StreamRef() {
    if (stream_) stream_->Release();
  }
  IStream** out() { return &stream_; }
  IStream* get() const { return stream_; }

 private:
  IStream* stream_ = nullptr;
};

class GdiplusImage {
 public:
  GdiplusImage() = default;
  GdiplusImage(const GdiplusImage&) = delete;
  GdiplusImage& operator=(const GdiplusImage&) = delete;
  ~GdiplusImage() {
    // The image must be disposed while GDI+ is still up; it is declared after the session in
    // DecodeBannerResource, so it is destroyed first.
    if (image_) Gdiplus()->disposeImage(image_);
  }
  void** out() { return &image_; }
  void* get() const { return image_; }

 private:
  void* image_ = nullptr;
};

// A copy of the resource's bytes in a movable global block.
bool FillBlock(const GlobalMemory& block, const void* data, DWORD size) {
  if (!block.get()) return false;
  void* target = GlobalLock(block.get());
  if (!target) return false;
  std::memcpy(target, data, size);
  GlobalUnlock(block.get());
  return true;
}

// Draws a bitmap into a new canvas of its natural size.
Canvas CanvasFromBitmap(HBITMAP bitmap) {
  BITMAP info{};
  if (!GetObjectA(bitmap, sizeof info, &info)) return {};
  // Starts white, then the bitmap is copied over it at its own size.
  Canvas canvas(info.bmWidth, info.bmHeight, RGB(255, 255, 255));
  if (!canvas) return {};
  WindowDc screen(nullptr);
  UniqueMemoryDc source(CreateCompatibleDC(screen.get()));
  if (!source) return {};
  SelectInDc select(source.get(), bitmap);
  BitBlt(canvas.dc(), 0, 0, info.bmWidth, info.bmHeight, source.get(), 0, 0, SRCCOPY);
  return canvas;
}

}  // namespace

Canvas DecodeBannerResource(HMODULE module, const char* name) {
  HRSRC resource = FindResourceA(module, name, MAKEINTRESOURCEA(10));  // RT_RCDATA
  if (!resource) return {};
  const DWORD size = SizeofResource(module, resource);
  HGLOBAL loaded = LoadResource(module, resource);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data || size == 0) return {};

  // A stream on global memory needs a movable block of its own, so the resource bytes are copied
  // rather than used in place.
  GlobalMemory block(size);
  if (!FillBlock(block, data, size)) return {};
  StreamRef stream;  // does not own the block
  // FALSE leaves the block to its holder; that holder is declared before the stream, so the stream
  // is released before the block is freed.
  if (FAILED(CreateStreamOnHGlobal(block.get(), FALSE, stream.out()))) return {};

  // A session exists only where GDI+ and its entries were found.
  GdiplusSession gdiplus;
  if (!gdiplus) return {};
  GdiplusImage image;
  if (Gdiplus()->createBitmapFromStream(stream.get(), image.out()) != kGdiplusOk) return {};
  HBITMAP decoded = nullptr;
  if (Gdiplus()->createHbitmapFromBitmap(image.get(), &decoded, 0) != kGdiplusOk || !decoded) {
    return {};
  }
  UniqueGdiObject bitmap(decoded);
  // The canvas keeps a drawn copy, so the GDI bitmap's holder can delete it on return.
  return CanvasFromBitmap(decoded);
}

}  // namespace orvane
