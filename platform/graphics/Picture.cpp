/*
 * Recognizes a graphic from its leading bytes or stored class name, builds the matching object and
 * lets it read itself from a stream. Files, streams, blobs and the stored property differ only in
 * how they settle the kind and where the data starts; they then meet in Load, whose result goes to
 * SetGraphic. Loading finishes before the held graphic is replaced, so input that raises leaves
 * the old one in place and OnChange silent. Data and SetData are a pair and must change together.
 */
#include "Picture.h"

#include <cstring>

#include "platform/graphics/Dib.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/WindowsMetafile.h"
#include "platform/rtl/Streams.h"

namespace {

[[noreturn]] void Invalid() { throw EInvalidGraphic("Unknown picture file extension"); }

enum class Kind { Bitmap, Metafile, Png, Jpeg, Icon, Unknown };

Kind Sniff(const std::uint8_t* p, std::size_t n) {
  if (n >= 2 && p[0] == 'B' && p[1] == 'M') return Kind::Bitmap;
  // The signature tested here ends at byte 43, hence the minimum of 44, which is also the size of
  // LoadFromStream's read buffer.
  if (n >= 44 && p[0] == 1 && p[1] == 0 && p[2] == 0 && p[3] == 0 && p[40] == 0x20 && p[41] == 'E' &&
      p[42] == 'M' && p[43] == 'F')
    return Kind::Metafile;
  if (wmf::IsPlaceable(p, n)) return Kind::Metafile;
  if (n >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) return Kind::Png;
  if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return Kind::Jpeg;
  // An icon's directory: reserved 0, type 1, and at least one image.
  if (n >= 6 && p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == 0 && (p[4] || p[5])) return Kind::Icon;
  return Kind::Unknown;
}

// 16-bit 1, 16-bit 256, then the length of the rest.
bool HasGraphicFieldHeader(const std::uint8_t* p, std::size_t n) {
  // Requiring the length to match exactly keeps a picture that merely starts with similar bytes
  // from losing its first 8: a 108-byte blob must state 100.
  if (n < 8 || p[0] != 1 || p[1] != 0 || p[2] != 0 || p[3] != 1) return false;
  const std::uint32_t length = std::uint32_t(p[4]) | (std::uint32_t(p[5]) << 8) | (std::uint32_t(p[6]) << 16) |
                               (std::uint32_t(p[7]) << 24);
  return length == n - 8;
}

// These names are written into stored data and compared literally in SetData, so renaming one
// makes existing data unreadable.
const char* ClassNameOf(const TGraphic& g) {
  if (dynamic_cast<const TBitmap*>(&g)) return "TBitmap";
  if (dynamic_cast<const TMetafile*>(&g)) return "TMetafile";
  if (auto* c = dynamic_cast<const TCompressedImage*>(&g)) {
    switch (c->Kind()) {
      case TCompressedImage::TKind::Png: return "TPngImage";
      case TCompressedImage::TKind::Jpeg: return "TJPEGImage";
      case TCompressedImage::TKind::Icon: return "TIcon";
    }
  }
  return "";
}

// Metafiles and icons say where they end; the others are stored after their length.
bool CarriesItsLength(const TGraphic& g) {
  // Must agree with the names SetData reads without a length; otherwise four bytes of size would
  // be taken for picture data, or the reverse.
  if (dynamic_cast<const TMetafile*>(&g)) return true;
  auto* c = dynamic_cast<const TCompressedImage*>(&g);
  return c && c->Kind() == TCompressedImage::TKind::Icon;
}

std::unique_ptr<TGraphic> Load(Kind kind, TStream& s) {
  std::unique_ptr<TGraphic> g;
  switch (kind) {
    case Kind::Bitmap: g = std::make_unique<TBitmap>(); break;
    case Kind::Metafile: g = std::make_unique<TMetafile>(); break;
    case Kind::Png: g = std::make_unique<TCompressedImage>(TCompressedImage::TKind::Png); break;
    case Kind::Jpeg: g = std::make_unique<TCompressedImage>(TCompressedImage::TKind::Jpeg); break;
    case Kind::Icon: g = std::make_unique<TCompressedImage>(TCompressedImage::TKind::Icon); break;
    // Invalid does not return, so g is set whenever the code after the switch runs.
    case Kind::Unknown: Invalid();
  }
  g->LoadFromStream(s);
  return g;
}

}  // namespace

const TClassInfo& TPicture::StaticClass() {
  static const TClassInfo info("TPicture", &TPersistent::StaticClass(), nullptr, {});
  return info;
}

TPicture::TPicture(const TPicture& other) : TPersistent() {
  if (other.graphic_) graphic_ = other.graphic_->Clone();
}

TPicture& TPicture::operator=(const TPicture& other) {
  Assign(other);
  return *this;
}

void TPicture::SetGraphic(const TGraphic* graphic) {
  // The clone is made before the old graphic is released, so passing the picture's own graphic
  // works.
  graphic_ = graphic ? graphic->Clone() : nullptr;
  Changed();
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
  graphic_ = std::move(graphic);
  Changed();
}

void TPicture::LoadFromStream(TStream& stream) {
  std::uint8_t head[44] = {};
  std::int64_t start = stream.Position();
  std::int64_t n = stream.Read(head, sizeof head);
  // Sniffing consumed up to 44 bytes; the graphic has to read from its own beginning, so the
  // stream must be able to seek back.
  stream.SetPosition(start);
  SetGraphic(Load(Sniff(head, static_cast<std::size_t>(std::max<std::int64_t>(n, 0))), stream));
}

void TPicture::LoadFromBlob(std::string bytes) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t n = bytes.size();
  const std::size_t start = HasGraphicFieldHeader(p, n) ? 8 : 0;
  // True for a blob of 0 bytes (0 == 0) and for a bare header (8 == 8).
  if (start == n) {
    SetGraphic(std::make_unique<TBitmap>());
    return;
  }
  const Kind kind = Sniff(p + start, n - start);
  // Checked here because Load would raise a different message for an unknown kind.
  if (kind == Kind::Unknown) throw EInvalidGraphic(kInvalidBitmap);
  // The move may invalidate p, so only the offset is used from here on.
  TStringStream s(std::move(bytes));
  s.SetPosition(static_cast<std::int64_t>(start));
  SetGraphic(Load(kind, s));
}

void TPicture::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, fmOpenRead);
  LoadFromStream(f);
}

void TPicture::SaveToFile(const std::string& fileName) const {
  // Returning before the stream is opened means an empty picture neither creates nor truncates a
  // file.
  if (!graphic_) return;
  TFileStream f(fileName, fmCreate);
  graphic_->SaveToStream(f);
}

void TPicture::Assign(const TPersistent& source) {
  if (auto* p = dynamic_cast<const TPicture*>(&source)) {
    // Self-assignment makes no copy and does not fire OnChange.
    if (p == this) return;
    SetGraphic(p->graphic_.get());
    return;
  }
  TPersistent::Assign(source);
}

void TPicture::DefineProperties(TFiler& filer) {
  filer.DefineProperty(
      "Data", [this](TReader& r) { SetData(r.ReadBinary()); },
      [this](TWriter& w) { w.WriteBinary(Data()); }, !Empty());
}

// A bitmap whose body is 100 bytes gives 1 + 7 + 4 + 100 = 112 bytes; an icon of that size gives 1
// + 5 + 100 = 106.
std::vector<std::uint8_t> TPicture::Data() const {
  std::vector<std::uint8_t> out;
  if (!graphic_) return out;
  std::string name = ClassNameOf(*graphic_);
  out.push_back(static_cast<std::uint8_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  TMemoryStream body;
  graphic_->SaveToStream(body);
  if (!CarriesItsLength(*graphic_)) {
    std::uint32_t size = static_cast<std::uint32_t>(body.Size());
    const auto* p = reinterpret_cast<const std::uint8_t*>(&size);
    out.insert(out.end(), p, p + 4);
  }
  out.insert(out.end(), body.Bytes().begin(), body.Bytes().end());
  return out;
}

void TPicture::SetData(const std::vector<std::uint8_t>& data) {
  if (data.empty()) {
    SetGraphic(std::unique_ptr<TGraphic>());
    return;
  }
  std::size_t len = data[0];
  // Also guarantees pos <= data.size(), so the unsigned subtractions below cannot wrap.
  if (1 + len > data.size()) throw EInvalidGraphic(kInvalidBitmap);
  std::string name(data.begin() + 1, data.begin() + 1 + static_cast<std::ptrdiff_t>(len));
  std::size_t pos = 1 + len;
  TMemoryStream body;
  if (name == "TMetafile" || name == "TIcon") {
    body.WriteBuffer(data.data() + pos, static_cast<std::int64_t>(data.size() - pos));
    body.SetPosition(0);
    SetGraphic(Load(name == "TIcon" ? Kind::Icon : Kind::Metafile, body));
    return;
  }
  if (data.size() - pos < 4) throw EInvalidGraphic(kInvalidBitmap);
  std::uint32_t size;
  std::memcpy(&size, data.data() + pos, 4);
  pos += 4;
  // Bytes left over after the stated size are ignored, not rejected.
  if (size > data.size() - pos) throw EInvalidGraphic(kInvalidBitmap);
  body.WriteBuffer(data.data() + pos, size);
  body.SetPosition(0);
  // An unlisted name becomes Unknown, on which Load raises.
  Kind kind = name == "TBitmap" ? Kind::Bitmap
              : name == "TPngImage" ? Kind::Png
              : name == "TJPEGImage" ? Kind::Jpeg
                                     : Kind::Unknown;
  SetGraphic(Load(kind, body));
}
