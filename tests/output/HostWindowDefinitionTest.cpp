// The host's preview window is a definition of the platform's controls and the output unit's
// components: every property it sets reads, with the values it sets, and its stored
// visibility shows nothing before the window is shown. (Its report component belongs to the
// report engine and is left out here.)
#include <gtest/gtest.h>

#include "output/VXExport.h"
#include "output/VXPrntr.h"
#include "platform/classes/ComponentStreaming.h"
#include "platform/forms/FileDialogs.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Spin.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/CodePage.h"
#include "tests/output/PrinterTestSupport.h"

namespace {

// Gives the definition's events something to bind to. The text names Handler, MouseDown and
// PageAvailable, and each is published under that name with the parameters its events pass. The
// bodies are empty because the test looks at the binding and fires nothing itself.
class TPreviewLikeForm : public TForm {
 public:
  using TForm::TForm;
  void Handler(TObject*) {}
  void MouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
  void PageAvailable(TObject*, int) {}
  const TClassInfo& ClassInfo() const override { return StaticClass(); }
  static const TClassInfo& StaticClass() {
    using F = TPreviewLikeForm;
    // Built once, on the first call. The link to TForm's class information makes the inherited
    // properties, such as BorderStyle and Position, available to this class, so just the three
    // methods are added here. A handler newly named in the definition has to be added to this list
    // as well.
    static const TClassInfo info("TPreviewLikeForm", &TForm::StaticClass(), nullptr, {},
                                 {props::Method<F>("Handler", &F::Handler), props::Method<F>("MouseDown", &F::MouseDown),
                                  props::Method<F>("PageAvailable", &F::PageAvailable)});
    return info;
  }
};

// The form in the textual form format. An indented object belongs to the one around it, which is
// how the preview ends up on TabSheet1. Characters outside ASCII are written as # and their
// decimal UTF-16 code, and may be mixed with quoted parts: the form's Caption is expected below as
// 列印預覽, and Label3's as 共___頁.
constexpr const char* kDefinition = R"(object Formpreview: TPreviewLikeForm
  Left = 192
  Top = 107
  BorderStyle = bsNone
  Caption = #21015#21360#38928#35261
  ClientHeight = 453
  ClientWidth = 713
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poDefault
  Scaled = False
  Visible = True
  OnActivate = Handler
  OnCreate = Handler
  PixelsPerInch = 96
  TextHeight = 13
  object Panel1: TPanel
    Left = 0
    Top = 0
    Width = 713
    Height = 41
    Align = alTop
    Font.Charset = CHINESEBIG5_CHARSET
    Font.Color = clWindowText
    Font.Height = -16
    Font.Name = #27161#26999#39636
    Font.Style = []
    ParentFont = False
    TabOrder = 0
    object Label1: TLabel
      Left = 4
      Top = 12
      Width = 16
      Height = 16
      Caption = #31532
    end
    object Label3: TLabel
      Left = 88
      Top = 12
      Width = 56
      Height = 16
      Caption = #20849'___'#38913
    end
    object SpinEdit1: TSpinEdit
      Left = 21
      Top = 8
      Width = 40
      Height = 26
      EditorEnabled = False
      MaxValue = 1000
      MinValue = 1
      TabOrder = 0
      Value = 1
      OnChange = Handler
    end
    object Button1: TButton
      Left = 152
      Top = 8
      Width = 50
      Height = 25
      Caption = #39318#38913
      TabOrder = 1
      OnClick = Handler
    end
  end
  object PageControl1: TPageControl
    Left = 0
    Top = 41
    Width = 713
    Height = 412
    ActivePage = TabSheet1
    Align = alClient
    TabOrder = 1
    object TabSheet1: TTabSheet
      Caption = 'TabSheet1'
      object VXPreview1: TVXPreview
        Left = 0
        Top = 0
        Width = 705
        Height = 384
        HorzScrollBar.Tracking = True
        VertScrollBar.Tracking = True
        Align = alClient
        TabOrder = 0
        OnMouseDown = MouseDown
        PageNumber = 1
        Zoom = 100
        OnPageAvailable = PageAvailable
      end
    end
    object TabSheet2: TTabSheet
      Caption = 'TabSheet2'
      ImageIndex = 1
    end
  end
  object SaveDialog1: TSaveDialog
    DefaultExt = 'csv'
    Filter = 'csv|*.csv|htm|*.htm|vxp|*.vxp|'#25152#26377#27284#26696'|*.*'
    Left = 8
    Top = 65528
  end
  object OpenDialog1: TOpenDialog
    Left = 40
    Top = 65528
  end
  object VXCSVFilter1: TVXCSVFilter
    Separator = ','
    Left = 72
    Top = 65528
  end
  object VXTextFilter1: TVXTextFilter
    Left = 104
    Top = 65528
  end
  object VXHTMLFilter1: TVXHTMLFilter
    Left = 136
    Top = 65528
  end
end
)";

TEST(HostWindowDefinition, EverySettingReadsAndTheStoredVisibilityShowsNothing) {
  // The order matters: the fake driver is in place before the printer unit starts, and the forms,
  // printer and export units are started before the definition is read, since it creates
  // components from all of them.
  printer_test::TFakeDriverScope fake{{printer_test::OfficePrinter()}};
  InitializeFormsModule();
  StartReportPrinterUnit();
  StartExportFilters();
  {
    // The form lives in an inner block so that it, with its preview and filter components, is
    // destroyed before StopReportPrinterUnit runs. The fake driver, declared outside, outlasts
    // both.
    TPreviewLikeForm form(nullptr);
    ReadComponentText(kDefinition, form);
    EXPECT_EQ(form.BorderStyle(), TFormBorderStyle::bsNone);
    EXPECT_EQ(form.ClientWidth(), 713);
    EXPECT_EQ(form.Width(), 713) << "no frame around a borderless window";
    EXPECT_EQ(form.Position(), TPosition::poDefault);
    EXPECT_FALSE(form.Scaled());
    // A bound event remembers the name of its method, so the binding can be checked without
    // calling it.
    EXPECT_EQ(form.OnActivate.MethodName, "Handler");
    EXPECT_FALSE(form.Showing()) << "the stored visibility waits for Show";
    // Control texts are held in the system code page while the literals in this source are UTF-8,
    // so expected texts are converted before they are compared.
    EXPECT_EQ(form.Text(), Utf8ToSystem("列印預覽"));

    auto& panel = *RequireComponent<TPanel>(form, "Panel1");
    // 136 is the value of CHINESEBIG5_CHARSET. The panel has a font of its own, set apart from the
    // form's by ParentFont = False, and the definition gives the charset by name.
    EXPECT_EQ(panel.Font().Charset(), 136);
    EXPECT_EQ(panel.Font().Name(), Utf8ToSystem("標楷體"));
    EXPECT_EQ(RequireComponent<TLabel>(form, "Label3")->Text(), Utf8ToSystem("共___頁"));
    auto& spin = *RequireComponent<TSpinEdit>(form, "SpinEdit1");
    EXPECT_FALSE(spin.EditorEnabled());
    EXPECT_EQ(spin.MinValue(), 1);
    EXPECT_EQ(spin.MaxValue(), 1000);
    EXPECT_EQ(spin.Value(), 1);
    EXPECT_EQ(spin.OnChange.MethodName, "Handler");
    auto& save = *RequireComponent<TSaveDialog>(form, "SaveDialog1");
    EXPECT_EQ(save.DefaultExt(), "csv");
    // Descriptions and patterns alternate between the bars, so eight parts make four filters.
    // Index 3 is the last, whose description mixes coded characters with the quoted rest of the
    // string.
    EXPECT_EQ(ParseFileFilter(save.Filter()).size(), 4u);
    EXPECT_EQ(ParseFileFilter(save.Filter())[3].Description, Utf8ToSystem("所有檔案"));
    EXPECT_EQ(RequireComponent<TOpenDialog>(form, "OpenDialog1")->Filter(), "");
    // Asked of the export unit and not of the component: the separator is a setting of the whole
    // unit, which the definition sets through VXCSVFilter1.
    EXPECT_EQ(CSVSeparator(), ',');
    auto& preview = *RequireComponent<TVXPreview>(form, "VXPreview1");
    EXPECT_EQ(preview.OnMouseDown.MethodName, "MouseDown");
    // Nesting in the definition decides the parent, so the preview sits on the tab sheet, not on
    // the form that owns it.
    EXPECT_EQ(preview.Parent(), RequireComponent<TTabSheet>(form, "TabSheet1"));
    // One each for the CSV, text and HTML components. The built-in VXP pair of the save dialog is
    // not among the counted entries.
    EXPECT_EQ(ExportFilterLibrary().Count(), 3) << "the filter components registered their filters";
  }
  StopReportPrinterUnit();
}

}  // namespace
