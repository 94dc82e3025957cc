#include "Unit1.h"

#include <vector>

#include "engine/Lumbrel.h"
#include "engine/VXCtrls.h"
#include "host/EditN.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/forms/Application.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/ZStream.h"

extern const char kUnit1WindowDefinition[];

const TClassInfo& TForm1::StaticClass() {
  static const TClassInfo info("TForm1", &TForm::StaticClass(), ComponentFactory<TForm1>(), {},
                               {props::Method<TForm1>("FormCreate", &TForm1::FormCreate)});
  return info;
}

std::string TForm1::WindowDefinition() const { return kUnit1WindowDefinition; }

TPageControl* TForm1::PageControl1() const { return dynamic_cast<TPageControl*>(FindComponent("PageControl1")); }
TPanel* TForm1::Panel1() const { return dynamic_cast<TPanel*>(FindComponent("Panel1")); }
TLumbrel* TForm1::Lumbrel1() const { return dynamic_cast<TLumbrel*>(FindComponent("Lumbrel1")); }
TBitBtn* TForm1::BitBtn1() const { return dynamic_cast<TBitBtn*>(FindComponent("BitBtn1")); }

void TForm1::FormCreate(TObject*) {
  // The classes a stored panel or report may name, in the order the program registers them
  // (more of the report engine's join as they exist).
  for (const TClassInfo* cls : {&TVXBand::StaticClass(), &TVXGroup::StaticClass(), &TVXLabel::StaticClass(),
                                &TVXShape::StaticClass(),
                                &TVXImage::StaticClass(), &TVXDBImage::StaticClass(), &TLabel::StaticClass(),
                                &TEditN::StaticClass()})
    RegisterClass(*cls);

  if (TPageControl* pages = PageControl1()) {
    for (int i = 0; i < pages->PageCount(); ++i) pages->Pages(i)->SetTabVisible(false);
    pages->SetActivePageIndex(0);
  }

  package_.File.OpenReadOnly(TApplication::Instance().ExeName());
  package_.Names.Clear();
  package_.Offsets.Clear();
  package_.Sizes.Clear();
  GetBodyini();

  // Split every index line "name|offset|size" into the three lists.
  for (int i = 0; i < package_.Sizes.Count(); ++i) {
    std::string line = package_.Sizes[i];
    auto bar = line.find('|');
    std::string name = bar == std::string::npos ? std::string() : line.substr(0, bar);
    package_.Names.Add(name);
    line.erase(0, bar == std::string::npos ? 0 : bar + 1);
    bar = line.find('|');
    package_.Offsets.Add(bar == std::string::npos ? std::string() : line.substr(0, bar));
    package_.Sizes.Put(i, line.substr(bar == std::string::npos ? 0 : bar + 1));
  }

  std::string text = "Panel1";
  if (Getmem(text)) StringToComponent(text, Panel1());
  text = "Lumbrel1";
  if (TLumbrel* report = Lumbrel1(); report && Getmem(text)) StringToComponent(text, report);
}

bool TForm1::GetBodyini() {
  TTypedFile& f = package_.File;
  std::int64_t fileSize = f.FileSize();
  unsigned char trailer[kPackageTrailerSize];
  f.Seek(fileSize - kPackageTrailerSize);
  f.BlockReadExact(trailer, kPackageTrailerSize);
  std::int32_t length = static_cast<std::int32_t>(
      std::uint32_t(trailer[84]) | (std::uint32_t(trailer[85]) << 8) | (std::uint32_t(trailer[86]) << 16) |
      (std::uint32_t(trailer[87]) << 24));
  if (length < 0) throw EInOutError(131, "I/O error 131: the package index length is negative");
  std::int64_t start = fileSize - kPackageTrailerSize - length;
  f.Seek(start);  // raises when the index would begin before the file
  TMemoryStream index;
  std::vector<char> piece(kPackagePieceSize);
  for (std::int64_t left = length; left > 0;) {
    std::int64_t n = std::min<std::int64_t>(left, kPackagePieceSize);
    f.BlockReadExact(piece.data(), n);
    index.WriteBuffer(piece.data(), n);
    left -= n;
  }
  index.SetPosition(0);
  package_.Sizes.LoadFromStream(index);
  return true;
}

bool TForm1::Getmem(std::string& text) {
  int i = package_.Names.IndexOf(text);
  text.clear();
  if (i < 0) return false;
  try {
    std::int32_t offset = StrToInt(package_.Offsets[i]);
    std::int32_t size = StrToInt(package_.Sizes[i]);
    package_.File.Seek(offset);
    TMemoryStream member;
    std::vector<char> piece(kPackagePieceSize);
    for (std::int64_t got = 0; got < size;) {
      std::int64_t want = std::min<std::int64_t>(kPackagePieceSize, size - got);
      std::int64_t n = package_.File.BlockRead(piece.data(), want);
      if (n == 0) break;  // the member runs past the end of the file
      member.WriteBuffer(piece.data(), n);
      got += n;
    }
    member.SetPosition(0);
    TZDecompressionStream z(member);
    z.Seek(0, TSeekOrigin::Beginning);
    std::string inflated;
    for (;;) {
      std::int64_t n = z.Read(piece.data(), kPackagePieceSize);
      if (n == 0) break;
      inflated.append(piece.data(), static_cast<std::size_t>(n));
    }
    text = std::move(inflated);
    return true;
  } catch (const Exception&) {
    text.clear();
    return false;  // an unreadable member counts as absent
  }
}

TComponent* TForm1::StringToComponent(const std::string& text, TComponent* target) {
  ReadComponentText(text, *target);
  return target;
}
