#pragma once
// The enhanced metafile (recorded drawing) as bytes: the public EMF format, beginning with
// its header record, whose nBytes field is the length of the whole metafile. Loading reads
// exactly that length from a stream and checks the header; anything else is an
// EInvalidGraphic "Metafile is not valid". A metafile may also hold a placeable Windows
// metafile (WindowsMetafile.h): it keeps its bytes as they came and draws what they play into.
#include <cstdint>
#include <vector>

#include "platform/graphics/Graphic.h"
#include "platform/rtl/Exceptions.h"

class TStream;

class EInvalidGraphic : public Exception { using Exception::Exception; };

inline constexpr const char* kInvalidMetafile = "Metafile is not valid";

// Fields of the EMF header record (EMR_HEADER) that the system reads.
struct TEmfHeader {
  std::uint32_t Size = 0;      // of the header record itself
  std::int32_t Bounds[4] = {};  // device units: left, top, right, bottom (inclusive)
  std::int32_t Frame[4] = {};   // hundredths of a millimetre
  std::uint32_t Version = 0;
  std::uint32_t Bytes = 0;     // the whole metafile
  std::uint32_t Records = 0;
  std::uint16_t Handles = 0;
  std::uint32_t DescriptionLength = 0;
  std::uint32_t DescriptionOffset = 0;
  std::uint32_t PaletteEntries = 0;
  std::int32_t DevicePixels[2] = {};       // reference device size in pixels
  std::int32_t DeviceMillimeters[2] = {};  // reference device size in millimetres
};

inline constexpr std::uint32_t kEmrHeader = 1;
inline constexpr std::uint32_t kEmrEof = 14;
inline constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
inline constexpr std::uint32_t kEmfHeaderMinSize = 88;
// No metafile the system reads may claim more than this (a page of a report is far smaller).
inline constexpr std::uint32_t kEmfMaxBytes = 256u * 1024u * 1024u;

class TMetafile : public TGraphic {
 public:
  TMetafile() = default;
  TMetafile(const TMetafile&) = default;
  TMetafile& operator=(const TMetafile&) = default;
  TMetafile(TMetafile&&) = default;
  TMetafile& operator=(TMetafile&&) = default;

  // Size in device pixels of the reference device (what a recording is made for); for a
  // Windows metafile, its frame in pixels of the screen.
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetWidth(int v) { width_ = v; }
  void SetHeight(int v) { height_ = v; }
  // The picture's frame in hundredths of a millimetre (0 for an empty metafile).
  int MMWidth() const { return header_.Frame[2] - header_.Frame[0]; }
  int MMHeight() const { return header_.Frame[3] - header_.Frame[1]; }

  bool Empty() const override { return bytes_.empty(); }
  // The enhanced form: the metafile itself, or what a Windows metafile plays into.
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  // Takes the bytes of a whole metafile; checks the header and the framing of every
  // record (EInvalidGraphic).
  void SetBytes(std::vector<std::uint8_t> bytes);
  // Takes the bytes of a placeable Windows metafile and plays them into the enhanced form
  // (EInvalidGraphic for a header or framing that is not valid).
  void SetWindowsBytes(std::vector<std::uint8_t> bytes);
  // False for a Windows metafile.
  bool Enhanced() const { return windowsBytes_.empty(); }
  void Clear();

  // Reads exactly the metafile's own length from the stream's position (a Windows metafile's
  // records up to its end-of-file record).
  void LoadFromStream(TStream& stream) override;
  // Writes the metafile as it came: a Windows metafile as its own bytes.
  void SaveToStream(TStream& stream) const override;

  // Plays the metafile stretched into rect of the canvas (MetafilePlayer.h).
  void Draw(TCanvas& canvas, const TRect& rect) const override;
  std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TMetafile>(*this); }

  // The header of valid metafile bytes; raises EInvalidGraphic for anything else.
  static TEmfHeader ParseHeader(const std::uint8_t* data, std::size_t size);
  const TEmfHeader& Header() const { return header_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> windowsBytes_;
  TEmfHeader header_;
  int width_ = 0;
  int height_ = 0;
};
