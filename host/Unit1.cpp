#include "Unit1.h"

#include <utility>
#include <vector>

#include "engine/Lumbrel.h"
#include "engine/VXCtrls.h"
#include "host/ConnectionSetting.h"
#include "host/EditN.h"
#include "host/preview.h"
#include "platform/classes/ClassRegistry.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/classes/Thread.h"
#include "platform/data/AdoQuery.h"
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/ZStream.h"

extern const char kUnit1WindowDefinition[];

const TClassInfo& TForm1::StaticClass() {
  static const TClassInfo info("TForm1", &TForm::StaticClass(), ComponentFactory<TForm1>(), {},
                               {props::Method<TForm1>("FormCreate", &TForm1::FormCreate),
                                props::Method<TForm1>("BitBtn1Click", &TForm1::BitBtn1Click),
                                props::Method<TForm1>("Lumbrel1Preview", &TForm1::Lumbrel1Preview)});
  return info;
}

void RegisterMainWindowClasses() { RegisterClass(TVXDBText::StaticClass()); }

std::string TForm1::WindowDefinition() const { return kUnit1WindowDefinition; }

// ---- the database connection

// The window's own Loaded runs before its components'. A connect that failed in the
// connection's Loaded would keep the components after it (the query) from finishing their
// loading, so the window takes the connect over and makes it once everything has loaded.
void TForm1::Loaded() {
  TForm::Loaded();
  pageControl1_ = RequireComponent<TPageControl>(*this, "PageControl1");
  panel1_ = RequireComponent<TPanel>(*this, "Panel1");
  bitBtn1_ = RequireComponent<TBitBtn>(*this, "BitBtn1");
  lumbrel1_ = RequireComponent<TLumbrel>(*this, "Lumbrel1");
  adoConnection1_ = RequireComponent<TADOConnection>(*this, "ADOConnection1");
  adoQuery1_ = RequireComponent<TADOQuery>(*this, "ADOQuery1");
  connectWhenLoaded_ = adoConnection1_->TakeStreamedConnected();
}

void TForm1::DoCreate() {
  ConnectDatabase();
  TForm::DoCreate();
}

void TForm1::ConnectDatabase() {
  TADOConnection* connection = ADOConnection1();
  if (!connection) return;
  const bool connect = std::exchange(connectWhenLoaded_, false);
  try {
    connection->SetConnectionString(ReadConnectionSetting());
    if (connect) connection->SetConnected(true);
  } catch (const std::exception& e) {
    TApplication::Instance().HandleException(e);
  }
}

// ---- the preview button

std::vector<TFilterEditValues> TForm1::FilterEdits() const {
  std::vector<TFilterEditValues> edits;
  if (TPanel* panel = Panel1())
    for (TComponent* c : panel->Components())
      if (auto* edit = dynamic_cast<TEditN*>(c)) edits.push_back({edit->FieldName(), edit->Op(), edit->Text()});
  return edits;
}

bool TForm1::ReportBusy() const {
  TLumbrel* report = Lumbrel1();
  return report && !report->Run().Idle.load();
}

void TForm1::UpdatePreviewButton() {
  if (TBitBtn* button = BitBtn1()) button->SetEnabled(!inPreviewClick_ && !ReportBusy());
}

void TForm1::ReportRunEnded(TObject*) { UpdatePreviewButton(); }

void TForm1::BitBtn1Click(TObject*) {
  // The report's worker may still walk the query.
  if (inPreviewClick_ || ReportBusy()) return;
  inPreviewClick_ = true;
  UpdatePreviewButton();
  try {
    RunPreview();
  } catch (...) {
    EndPreviewClick();
    throw;
  }
  EndPreviewClick();
}

void TForm1::RunPreview() {
  TADOQuery* query = ADOQuery1();
  if (!query) return;
  query->Close();
  query->SQL().Put(3, FilterClause(FilterEdits()));
  ShowMessage(query->SQL().Text());
  // Closed while the box was up: nothing more to show.
  if (closeAfterClick_) return;
  // A setting refused at the start is read again: its failure then names the file again
  // (rather than the empty connection string), and a file the user has mended meanwhile
  // is taken.
  if (TADOConnection* connection = ADOConnection1(); connection->ConnectionString().empty())
    connection->SetConnectionString(ReadConnectionSetting());
  query->Open();
  TLumbrel* report = Lumbrel1();
  if (!report) return;
  // The report generates once here, letting messages through between records; then again
  // on its worker while its preview (Lumbrel1Preview) shows the pages.
  report->Render();
  // Closed during the render: the run was cancelled and the window closes after the click.
  if (closeAfterClick_) return;
  report->ShowPreview();
}

void TForm1::EndPreviewClick() {
  inPreviewClick_ = false;
  UpdatePreviewButton();
  if (!std::exchange(closeAfterClick_, false)) return;
  // After the handler and the click around it have returned, as a release is.
  std::weak_ptr<int> alive = life_;
  PostToMessageThread([this, alive] {
    if (!alive.expired()) Close();
  });
}

void TForm1::Lumbrel1Preview(TObject* sender) { ShowPreviewWindow(this, dynamic_cast<TVXPrinter*>(sender)); }

// ---- closing

void TForm1::CancelReportRun() {
  if (TLumbrel* report = Lumbrel1()) report->CancelRun();
}

bool TForm1::CloseQuery() {
  if (inPreviewClick_) {
    // The handler is inside a run that lets messages through: the run stops, and the
    // window closes once the handler has returned.
    closeAfterClick_ = true;
    CancelReportRun();
    return false;
  }
  if (!TForm::CloseQuery()) return false;
  // The report's worker walks the query and fills printer objects that the previews show:
  // it stops and is waited for before any of them goes. It is the program's only thread
  // of its own, so the threads module's join waits for it (also for a worker that has not
  // marked its report busy yet).
  CancelReportRun();
  JoinThreads();
  return true;
}

void TForm1::FormCreate(TObject*) {
  // Before anything here can fail: every run's end brings the preview button back.
  if (TLumbrel* report = Lumbrel1()) report->OnRunEnded.Handler = [this](TObject* sender) { ReportRunEnded(sender); };
  // The classes a stored panel or report may name, in the order the program registers them.
  for (const TClassInfo* cls :
       {&TVXSubDetail::StaticClass(), &TVXStringsBand::StaticClass(), &TVXBand::StaticClass(),
        &TVXGroup::StaticClass(), &TVXLabel::StaticClass(), &TVXDBText::StaticClass(), &TVXExpr::StaticClass(),
        &TVXSysData::StaticClass(), &TVXMemo::StaticClass(), &TVXRichText::StaticClass(),
        &TVXDBRichText::StaticClass(),
        &TVXShape::StaticClass(), &TVXImage::StaticClass(), &TVXDBImage::StaticClass(), &TLabel::StaticClass(),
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
