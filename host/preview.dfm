object Formpreview: TFormpreview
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
  OnActivate = FormActivate
  OnCreate = FormCreate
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
      OnChange = SpinEdit1Change
    end
    object Label2: TLabel
      Left = 64
      Top = 12
      Width = 16
      Height = 16
      Caption = #38913
    end
    object Label3: TLabel
      Left = 88
      Top = 12
      Width = 56
      Height = 16
      Caption = #20849'___'#38913
    end
    object Button1: TButton
      Left = 152
      Top = 8
      Width = 50
      Height = 25
      Caption = #39318#38913
      TabOrder = 1
      OnClick = Button1Click
    end
    object Button2: TButton
      Left = 201
      Top = 8
      Width = 50
      Height = 25
      Caption = #19978#38913
      TabOrder = 2
      OnClick = Button2Click
    end
    object Button3: TButton
      Left = 250
      Top = 8
      Width = 50
      Height = 25
      Caption = #19979#38913
      TabOrder = 3
      OnClick = Button3Click
    end
    object Button4: TButton
      Left = 299
      Top = 8
      Width = 50
      Height = 25
      Caption = #26411#38913
      TabOrder = 4
      OnClick = Button4Click
    end
    object Button5: TButton
      Left = 348
      Top = 8
      Width = 50
      Height = 25
      Caption = #20786#23384
      TabOrder = 5
      OnClick = Button5Click
    end
    object Button6: TButton
      Left = 397
      Top = 8
      Width = 50
      Height = 25
      Caption = #21015#21360
      TabOrder = 6
      OnClick = Button6Click
    end
    object Button7: TButton
      Left = 446
      Top = 8
      Width = 75
      Height = 25
      Caption = #21360#34920#35373#23450
      TabOrder = 7
      OnClick = Button7Click
    end
    object Button8: TButton
      Left = 520
      Top = 8
      Width = 75
      Height = 25
      Caption = #25972#38913#39023#31034
      TabOrder = 8
      OnClick = Button8Click
    end
    object Button9: TButton
      Left = 594
      Top = 8
      Width = 55
      Height = 25
      Caption = #38283#21855
      TabOrder = 9
      OnClick = Button9Click
    end
    object Button10: TButton
      Left = 648
      Top = 8
      Width = 55
      Height = 25
      Caption = #32080#26463
      TabOrder = 10
      OnClick = Button10Click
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
        OnMouseDown = VXPreview1MouseDown
        PageNumber = 1
        Zoom = 100
        OnPageAvailable = VXPreview1PageAvailable
      end
    end
    object TabSheet2: TTabSheet
      Caption = 'TabSheet2'
      ImageIndex = 1
      object Lumbrel1: TLumbrel
        Left = 0
        Top = 0
        Width = 794
        Height = 1123
        Frame.Color = clBlack
        Frame.DrawTop = False
        Frame.DrawBottom = False
        Frame.DrawLeft = False
        Frame.DrawRight = False
        Font.Charset = DEFAULT_CHARSET
        Font.Color = clWindowText
        Font.Height = -13
        Font.Name = 'Arial'
        Font.Style = []
        Functions.Strings = (
          'PAGENUMBER'
          'COLUMNNUMBER'
          'REPORTTITLE')
        Functions.DATA = (
          '0'
          '0'
          '''''')
        OnPreview = Lumbrel1Preview
        Options = [FirstPageHeader, LastPageFooter]
        Page.Columns = 1
        Page.Orientation = poPortrait
        Page.PaperSize = A4
        Page.Values = (
          100
          2970
          100
          2100
          100
          100
          0)
        PrinterSettings.Copies = 1
        PrinterSettings.Duplex = False
        PrinterSettings.FirstPage = 0
        PrinterSettings.LastPage = 0
        PrinterSettings.OutputBin = Auto
        PrintIfEmpty = True
        SnapToGrid = True
        Units = MM
        Zoom = 100
      end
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
