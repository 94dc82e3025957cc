object VXStandardPreview: TVXStandardPreview
  Left = 0
  Top = 0
  Width = 652
  Height = 579
  Caption = 'Print Preview'
  Color = clBtnFace
  ParentFont = True
  KeyPreview = True
  OldCreateOrder = True
  Position = poScreenCenter
  ShowHint = True
  OnClose = FormClose
  OnCreate = FormCreate
  OnKeyDown = FormKeyDown
  OnResize = FormResize
  PixelsPerInch = 96
  TextHeight = 13
  object StatusBar: TStatusBar
    Left = 0
    Top = 526
    Width = 644
    Height = 19
    Panels = <
      item
        Alignment = taRightJustify
        Text = '0%'
        Width = 40
      end
      item
        Text = 'Page'
        Width = 50
      end>
  end
  object ToolBar1: TToolBar
    Left = 0
    Top = 0
    Width = 644
    Height = 26
    AutoSize = True
    BorderWidth = 2
    Flat = True
    Images = Images
    TabOrder = 1
    object ToolButton1: TToolButton
      Left = 0
      Top = 0
      Width = 8
      ImageIndex = 12
      Style = tbsDivider
    end
    object ZoomFit: TToolButton
      Left = 8
      Top = 0
      Hint = 'Zoom to fit'
      Grouped = True
      ImageIndex = 0
      Style = tbsCheck
      OnClick = ZoomToFitClick
    end
    object Zoom100: TToolButton
      Left = 31
      Top = 0
      Hint = '100%'
      Grouped = True
      ImageIndex = 1
      Style = tbsCheck
      OnClick = ZoomTo100Click
    end
    object ZoomToWidth: TToolButton
      Left = 54
      Top = 0
      Hint = 'Zoom to width'
      Grouped = True
      ImageIndex = 2
      Style = tbsCheck
      OnClick = ZoomToWidthClick
    end
    object Separator1: TToolButton
      Left = 77
      Top = 0
      Width = 8
      ImageIndex = 3
      Style = tbsDivider
    end
    object FirstPage: TToolButton
      Left = 85
      Top = 0
      Hint = 'First page'
      ImageIndex = 3
      OnClick = FirstPageClick
    end
    object PreviousPage: TToolButton
      Left = 108
      Top = 0
      Hint = 'Previous page'
      ImageIndex = 4
      OnClick = PrevPageClick
    end
    object ToolButton2: TToolButton
      Left = 131
      Top = 0
      Hint = 'Next page'
      ImageIndex = 5
      OnClick = NextPageClick
    end
    object LastPage: TToolButton
      Left = 154
      Top = 0
      Hint = 'Last page'
      ImageIndex = 6
      OnClick = LastPageClick
    end
    object Separator2: TToolButton
      Left = 177
      Top = 0
      Width = 8
      ImageIndex = 7
      Style = tbsDivider
    end
    object PrintSetup: TToolButton
      Left = 185
      Top = 0
      Hint = 'Printer setup'
      Enabled = False
      ImageIndex = 7
      OnClick = PrintSetupClick
    end
    object Print: TToolButton
      Left = 208
      Top = 0
      Hint = 'Print'
      Enabled = False
      ImageIndex = 8
      OnClick = PrintClick
    end
    object Separator3: TToolButton
      Left = 231
      Top = 0
      Width = 8
      ImageIndex = 9
      Style = tbsDivider
    end
    object SaveReport: TToolButton
      Left = 239
      Top = 0
      Hint = 'Save Report'
      ImageIndex = 10
      OnClick = SaveClick
    end
    object LoadReport: TToolButton
      Left = 262
      Top = 0
      Hint = 'Load Report'
      ImageIndex = 9
      OnClick = LoadClick
    end
    object Separator4: TToolButton
      Left = 285
      Top = 0
      Width = 8
      ImageIndex = 11
      Style = tbsDivider
    end
    object ExitButton: TSpeedButton
      Left = 293
      Top = 0
      Width = 40
      Height = 22
      Caption = '&Close'
      OnClick = ExitClick
    end
  end
  object VXPreview: TVXPreview
    Left = 0
    Top = 26
    Width = 644
    Height = 500
    HorzScrollBar.Tracking = True
    VertScrollBar.Tracking = True
    Align = alClient
    TabOrder = 2
    PageNumber = 1
    Zoom = 100
    OnPageAvailable = VXPreviewPageAvailable
    OnProgressUpdate = VXPreviewProgressUpdate
  end
  object Images: TImageList
    Left = 8
    Top = 40
  end
end
