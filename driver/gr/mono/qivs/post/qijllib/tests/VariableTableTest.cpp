// The variable table against the vocabulary: every row in order with its parser, its pass
// mask and the first keyword of its list ("-" for none).
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "driver/gr/mono/qivs/post/qijllib/qijlcmd.h"
#include "driver/gr/mono/qivs/post/qijllib/qijlparse.h"

namespace {

// Compares the variable table, row by row, with a written list, and then checks the lookups built
// on it. The list is read as four fields separated by white space, and parsersByName turns the
// parser's name into the function expected in the row. Order is part of what is checked, because a
// name is answered by the first row that serves it, and a row ending in "#" serves every name that
// starts with the text before that sign. The last test goes the other way, from a stored code back
// to its keyword. A change to the table has to be repeated here at the same position, together
// with the row count.
const char* const kRows = R"(
APLPAGESIZE                        qijl_papersize             4 SAME
PAPER                              qijl_papersize             1 SAME
APLPAGELAYOUT                      qijl_paperorient           5 PORTRAIT
IMAGEDIRECTION                     qijl_paperhandling         1 NORMAL
ROTATE                             qijl_ignore                1 -
TRAY                               qijl_tray                  1 TRAY1
COPIES                             qijl_copies                1 -
SRCPAPERLENGTHDOT                  qijl_papergeometry         4 -
SRCPAPERWIDTHDOT                   qijl_papergeometry         4 -
SRCPAPERLENGTHMM                   qijl_papergeometry         4 -
SRCPAPERWIDTHMM                    qijl_papergeometry         4 -
SRCPAPERPRNLENGTHDOT               qijl_papergeometry         4 -
SRCPAPERPRNWIDTHDOT                qijl_papergeometry         4 -
SRCPRNXOFFSET                      qijl_papergeometry         4 -
SRCPRNYOFFSET                      qijl_papergeometry         4 -
DSTPAPERLENGTHDOT                  qijl_papergeometry         0 -
DSTPAPERWIDTHDOT                   qijl_papergeometry         0 -
DSTPAPERLENGTHMM                   qijl_papergeometry         0 -
DSTPAPERWIDTHMM                    qijl_papergeometry         0 -
DSTPAPERPRNLENGTHDOT               qijl_papergeometry         0 -
DSTPAPERPRNWIDTHDOT                qijl_papergeometry         0 -
DSTPRNXOFFSET                      qijl_papergeometry         0 -
DSTPRNYOFFSET                      qijl_papergeometry         0 -
MEDIATYPE                          qijl_mediatype             1 PLAIN
MEDIATYPE2                         qijl_mediatype             1 PLAIN
MEDIATYPE3                         qijl_mediatype             1 PLAIN
MEDIA1NAME                         qijl_mediatype             1 -
MEDIA2NAME                         qijl_mediatype             1 -
MEDIA3NAME                         qijl_mediatype             1 -
MEDIA4NAME                         qijl_mediatype             1 -
MEDIA5NAME                         qijl_mediatype             1 -
MEDIA6NAME                         qijl_mediatype             1 -
MEDIA7NAME                         qijl_mediatype             1 -
MEDIA8NAME                         qijl_mediatype             1 -
MEDIA1NAMECHARSET                  qijl_mediatype             1 -
MEDIA2NAMECHARSET                  qijl_mediatype             1 -
MEDIA3NAMECHARSET                  qijl_mediatype             1 -
MEDIA4NAMECHARSET                  qijl_mediatype             1 -
MEDIA5NAMECHARSET                  qijl_mediatype             1 -
MEDIA6NAMECHARSET                  qijl_mediatype             1 -
MEDIA7NAMECHARSET                  qijl_mediatype             1 -
MEDIA8NAMECHARSET                  qijl_mediatype             1 -
ROTATIONENABLE                     qijl_rotationenable        0 OFF
MIXEDDIRROTATION                   qijl_mixeddirrotation      0 OFF
MARGINODDMM                        qijl_margin                0 -
MARGINEVENMM                       qijl_margin                0 -
MARGINODD                          qijl_margin                0 -
MARGINEVEN                         qijl_margin                0 -
SIMPLEXBINDING                     qijl_binding               1 LEFT
SHIFTMARGINX                       qijl_papergeometry         0 -
SHIFTMARGINY                       qijl_papergeometry         0 -
OUTBIN                             qijl_paperhandling         1 UPPER
PAPERFACE                          qijl_paperhandling         1 DOWN
SECUREPRINT                        qijl_jobswitch             0 OFF
PROOFPRINT                         qijl_jobswitch             0 OFF
LOCALSTORAGEPRINT                  qijl_jobswitch             1 OFF
USERID                             qijl_jobinfo               0 -
OWNERID                            qijl_jobinfo               1 -
JOBID                              qijl_jobinfo               1 -
TIME                               qijl_jobinfo               1 -
JOBPASSWORD                        qijl_jobinfo               1 -
JOBPASSWORD2                       qijl_jobinfo               1 -
JOBPASSWORD3                       qijl_jobinfo               1 -
JOBPASSWORD4                       qijl_jobinfo               1 -
JOBPASSWORDENCRYPTMETHOD           qijl_jobinfo               1 -
JOBPASSWORDENCRYPTSETTING          qijl_jobinfo               1 -
DISPCHARSET                        qijl_jobinfo               1 -
DISPCHARSET2                       qijl_jobinfo               1 -
FILEMERGEPRINT                     qijl_jobswitch             0 OFF
APICAPTUREPRINT                    qijl_jobswitch             0 OFF
PREVIEWPRINT                       qijl_jobswitch             0 OFF
RESETMETHOD                        qijl_jobswitch             0 OFF
RESETMETHODPARAM                   qijl_numvalue              0 -
MERGEFILEPATH                      qijl_jobinfo               0 -
MERGEFILENAME                      qijl_jobinfo               0 -
JOBBINDER                          qijl_jobswitch             0 OFF
LOGGING                            qijl_jobswitch             0 OFF
QIVSMODE                           qijl_jobswitch             0 MODE0
CDCCOORD                           qijl_jobswitch             0 2BYTE
IMGCOMPMODE                        qijl_jobswitch             0 OFF
CMMEMULATE                         qijl_jobswitch             0 DRIVER
IMGARTIFICIAL                      qijl_jobswitch             0 OFF
AUTHENTICATIONUSERNAME             qijl_jobinfo               1 -
AUTHENTICATIONPASSWORD             qijl_jobinfo               1 -
AUTHENTICATIONENCRYPTMETHOD        qijl_jobinfo               1 -
AUTHENTICATIONENCRYPTSETTING       qijl_jobinfo               1 -
AUTHENTICATIONUSERNAMECHARSET      qijl_numvalue              1 -
AUTHENTICATIONPASSWORDCHARSET      qijl_numvalue              1 -
PAUSEDJOB                          qijl_jobswitch             0 OFF
SAVEMODE                           qijl_jobswitch             0 OFF
ACCESSMODE                         qijl_jobswitch             0 PUBLIC
FORMJOB                            qijl_jobswitch             0 OFF
FORMNUMBER                         qijl_numvalue              0 -
FORMNAME                           qijl_jobinfo               0 -
REUSABLESTOREDJOB                  qijl_jobswitch             0 OFF
USERCODE                           qijl_jobinfo               1 -
BILLINGCODE                        qijl_jobinfo               1 -
TRACKID                            qijl_jobinfo               1 -
JOBNAME                            qijl_jobinfo               0 -
OTHER                              qijl_jobinfo               0 -
HOSTPRINTERNAME                    qijl_jobinfo               1 -
QIVSDRIVERNAME                     qijl_jobinfo               0 -
QIVSININAME                        qijl_jobinfo               0 -
APLNAME                            qijl_jobinfo               0 -
ICDCVER                            qijl_jobinfo               0 -
IQIJLVER                           qijl_jobinfo               0 -
DRIVERFILENAME                     qijl_jobinfo               0 -
LOGFILENAME                        qijl_jobinfo               0 -
HOSTCHARSET                        qijl_jobinfo               1 -
HOSTCHARSET2                       qijl_jobinfo               1 -
SCALETYPE                          qijl_scaletype             0 OFF
PAPERSCALEW                        qijl_paperscale            0 -
PAPERSCALEH                        qijl_paperscale            0 -
PAPERSCALEMODE                     qijl_paperscalemode        0 OFF
PAGEPOSADJUST                      qijl_jobswitch             0 OFF
COLLATE                            qijl_collate               1 OFF
PUNCH                              qijl_punch                 1 OFF
PUNCHHOLE                          qijl_punch                 1 JP1
STAPLE                             qijl_staple                1 OFF
STAPLEDIRECTION                    qijl_staple                1 NORMAL
FOLD                               qijl_fold                  1 OFF
FOLDWIDTH                          qijl_fold                  1 -
EDGEFOLD                           qijl_fold                  1 OFF
STAMP                              qijl_fold                  1 OFF
FOLDOPENSIDE                       qijl_fold                  1 RIGHT
PILINGFOLD                         qijl_fold                  1 OFF
PAGESEPARATION                     qijl_jobswitch             1 OFF
PERFECTBIND                        qijl_perfectbind           1 OFF
PERFECTBINDPAPERSIZE               qijl_papersize             1 SAME
PERFECTBINDPAPERCUSTOMLENGTH       qijl_cutsize               1 -
PERFECTBINDPAPERCUSTOMWIDTH        qijl_cutsize               1 -
PERFECTBINDPAPERTRAY               qijl_tray                  1 TRAY1
PERFECTBINDCOVERTRAY               qijl_perfectbindcovertray  1 BINDINSERTER
TRIMMODE                           qijl_trimmode              1 OFF
TRIPLECUTFINISHSIZE                qijl_papersize             1 SAME
TRIPLECUTFINISHSIZECUSTOMLENGTH    qijl_cutsize               1 -
TRIPLECUTFINISHSIZECUSTOMWIDTH     qijl_cutsize               1 -
TOPCUT                             qijl_cutsize               1 -
BOTTOMCUT                          qijl_cutsize               1 -
SIDEEDGECUT                        qijl_cutsize               1 -
IMAGEVERTADJUSTMENT                qijl_cutsize               1 -
IMAGEHORIZADJUSTMENT               qijl_cutsize               1 -
FINISHSIZEVERTADJUSTMENT           qijl_cutsize               1 -
SINGLECUTFINISHSIZELENGTH          qijl_cutsize               1 -
RINGBINDMODE                       qijl_ringbindmode          1 OFF
BINDPOSITION                       qijl_bindposition          1 LEFTPORT
TRIMTRIMMODE                       qijl_trimtrimmode          1 OFF
TRIMSIDEEDGECUT                    qijl_trimsideedgecut       1 -
DUPLEX                             qijl_jobswitch             0 OFF
BINDING                            qijl_binding               0 LEFT
NUP                                qijl_nup                   0 OFF
NUPENCLOSURE                       qijl_nup                   0 OFF
NUPENCTYPE                         qijl_nup                   0 CENTER
BOOKLET                            qijl_nup                   0 OFF
BOOKSHIFT                          qijl_margin                0 -
BOOKSHIFTMARGIN                    qijl_margin                0 -
POSTERPRINT                        qijl_posterprint           0 OFF
POSTERSTICKTAB                     qijl_posterstick           0 -
NUPLAYOUT                          qijl_jobswitch             0 NEWPAGE
BOOKLAYOUT                         qijl_jobswitch             0 NEWPAGE
PRINTMARKS                         qijl_printmarks            0 OFF
PRINTMARKSPAGE                     qijl_printmarks            0 ALL
CROPMARKSLENGTHMM                  qijl_cropmarks             0 -
CREEPINGINNERMOST                  qijl_margin                0 -
CREEPINGOUTERMOST                  qijl_margin                0 -
WATERMARK                          qijl_wmkmode               0 OFF
WMKCHAR                            qijl_wmkstring             0 -
WMKIMAGE                           qijl_wmkstring             0 -
WMKPAGE                            qijl_wmkmode               0 ALL
WMKPAGESTART                       qijl_wmkvalue              0 -
WMKPAGEEND                         qijl_wmkvalue              0 -
WMKALG                             qijl_wmkmode               0 STAMP
WMKORDER                           qijl_wmkmode               0 PAPER
WMKKIND                            qijl_wmkmode               0 TEXT
WMKFONTNAME                        qijl_wmkstring             0 -
WMKTHICKNESS                       qijl_wmkvalue              0 -
WMKFONTPOINT                       qijl_wmkvalue              0 -
WMKFONTSTYLE                       qijl_wmkmode               0 NORMAL
WMKFONTCOLORRED                    qijl_wmkvalue              0 -
WMKFONTCOLORGREEN                  qijl_wmkvalue              0 -
WMKFONTCOLORBLUE                   qijl_wmkvalue              0 -
WMKFONTPATTERN                     qijl_wmkmode               0 NONE
WMKBACKGROUND                      qijl_wmkmode               0 NONE
WMKBACKGROUNDCOLORRED              qijl_wmkvalue              0 -
WMKBACKGROUNDCOLORGREEN            qijl_wmkvalue              0 -
WMKBACKGROUNDCOLORBLUE             qijl_wmkvalue              0 -
WMKBACKGROUNDTHICKNESS             qijl_wmkvalue              0 -
WMKMASKPATTERN                     qijl_wmkmode               0 NONE
WMKEFFECT                          qijl_wmkmode               0 NONE
WMKPOSITION                        qijl_wmkmode               0 CENTER
WMKTILEROTATE                      qijl_wmkmode               0 NONE
WMKLINEPITCH                       qijl_wmkvalue              0 -
WMKANGLE                           qijl_wmkvalue              0 -
WMKIMAGESIZE                       qijl_wmkvalue              0 -
WMKTEXT                            qijl_wmkmode               0 NORMAL
WMKINITNUM                         qijl_wmkvalue              0 -
WMKINITNUMSTR                      qijl_wmkstring             0 -
WMKSHIFTX                          qijl_wmkvalue              0 -
WMKSHIFTY                          qijl_wmkvalue              0 -
MARKINGTYPE                        qijl_marking               1 OFF
PATTERNADDITIONSTATUS              qijl_marking               1 NONE
UCPPATTERN                         qijl_marking               1 OFF
COPYGUARD                          qijl_marking               1 OFF
COPYGUARDEX                        qijl_marking               1 OFF
SECURITYTRACE                      qijl_marking               1 OFF
PATTERNAREA                        qijl_marking               1 FULL
UCPPATTERNCOLOR                    qijl_marking               1 BLACK
UCPPATTERNDENSITY                  qijl_markingvalue          1 -
UCPFGEFFECT                        qijl_marking               1 VANISH
UCPBGEFFECT                        qijl_marking               1 VANISH
UCPMASKTYPE                        qijl_marking               1 NONE
DEVICECONTROLTYPE                  qijl_markingvalue          1 -
TRACEINFO                          qijl_marking               1 USERID
EMBEDMODE                          qijl_marking               1 IMAGEQUALITY
PATTERNDENSITY                     qijl_marking               1 LIGHT
ERRORCORRECTIONLEVEL               qijl_markingvalue          1 -
REFRESHCOPY                        qijl_marking               1 OFF
EMBEDDINGPOSITION                  qijl_marking               1 RIGHTTOP
EMBEDDINGBARCODEFORMAT             qijl_marking               1 QR
SLIPSHEETPRINT                     qijl_sheet                 1 OFF
SLIPSHEETPRINTTRAY                 qijl_tray                  1 TRAY1
SLIPSHEETPRINTMEDIA                qijl_mediatype             1 PLAIN
FRONTCOVERPRINT                    qijl_sheet                 1 OFF
FRONTCOVERPRINTTRAY                qijl_tray                  1 TRAY1
FRONTCOVERPRINTMEDIA               qijl_mediatype             1 PLAIN
BACKCOVERPRINT                     qijl_sheet                 1 OFF
BACKCOVERPRINTTRAY                 qijl_tray                  1 TRAY1
BACKCOVERPRINTMEDIA                qijl_mediatype             1 PLAIN
SEPARATIONSHEETMODE                qijl_sheet                 1 OFF
SEPARATIONSHEETCYCLE               qijl_sheet                 1 -
GRAYMODE                           qijl_colorlist             2 BLACK
FILLGRAYOBJ                        qijl_colorlist             2 BLACK
LINEGRAYOBJ                        qijl_colorlist             2 BLACK
TEXTGRAYOBJ                        qijl_colorlist             2 BLACK
IMAGEGRAYOBJ                       qijl_colorlist             2 BLACK
GRAYVALUEDIFFLEVEL                 qijl_numvalue              2 -
FILLBLACKOVERPRINT                 qijl_colorlist             2 OFF
LINEBLACKOVERPRINT                 qijl_colorlist             2 OFF
TEXTBLACKOVERPRINT                 qijl_colorlist             2 OFF
IMAGEBLACKOVERPRINT                qijl_colorlist             2 OFF
SRCRESOLUTIONH                     qijl_numvalue              4 -
SRCRESOLUTIONW                     qijl_numvalue              4 -
DSTRESOLUTIONH                     qijl_numvalue              2 -
DSTRESOLUTIONW                     qijl_numvalue              2 -
DSTPAPERRESOLUTIONH                qijl_numvalue              0 -
DSTPAPERRESOLUTIONW                qijl_numvalue              0 -
BITSPERDOT                         qijl_numvalue              3 -
BITSPERDOTV                        qijl_numvalue              3 -
DEPTHPERDOTS                       qijl_numvalue              3 -
TTFONTMODE                         qijl_colorlist             2 AUTO
SUBFONTTABLE                       qijl_fonttable             2 -
DEVFONTID                          qijl_fonttable             2 -
BLACKTEXT                          qijl_colorlist             2 OFF
DRAWLINEBOLD                       qijl_colorlist             3 OFF
COLORMODE                          qijl_colorlist             4 8BIT3PLANE
COLORPROFILE                       qijl_printqstring          2 -
IMAGECOLORPROFILE                  qijl_printqstring          2 -
TEXTCOLORPROFILE                   qijl_printqstring          2 -
FILLCOLORPROFILE                   qijl_printqstring          2 -
LINECOLORPROFILE                   qijl_printqstring          2 -
ICM20                              qijl_colorlist             2 OFF
ICMMETHOD                          qijl_colorlist             2 SATURATION
IMAGEICMMETHOD                     qijl_colorlist             2 SATURATION
TEXTICMMETHOD                      qijl_colorlist             2 SATURATION
FILLICMMETHOD                      qijl_colorlist             2 SATURATION
LINEICMMETHOD                      qijl_colorlist             2 SATURATION
QCMM                               qijl_colorlist             2 OFF
IMAGECMMOBJ                        qijl_colorlist             2 OFF
TEXTCMMOBJ                         qijl_colorlist             2 OFF
FILLCMMOBJ                         qijl_colorlist             2 OFF
LINECMMOBJ                         qijl_colorlist             2 OFF
IMAGECMMINTERPOLATE                qijl_colorlist             2 TRIANGLEPOLE
TEXTCMMINTERPOLATE                 qijl_colorlist             2 TRIANGLEPOLE
FILLCMMINTERPOLATE                 qijl_colorlist             2 TRIANGLEPOLE
LINECMMINTERPOLATE                 qijl_colorlist             2 TRIANGLEPOLE
MLUMINOSITY                        qijl_numvalue              2 -
MCONTRAST                          qijl_numvalue              2 -
CLUMINOSITY                        qijl_numvalue              2 -
CCONTRAST                          qijl_numvalue              2 -
SATURATION                         qijl_numvalue              2 -
COLORBALANCER                      qijl_numvalue              2 -
COLORBALANCEG                      qijl_numvalue              2 -
COLORBALANCEB                      qijl_numvalue              2 -
IMAGELUMIOBJ                       qijl_numvalue              2 -
IMAGECONTOBJ                       qijl_numvalue              2 -
IMAGESATUOBJ                       qijl_numvalue              2 -
IMAGECLBROBJ                       qijl_numvalue              2 -
IMAGECLBGOBJ                       qijl_numvalue              2 -
IMAGECLBBOBJ                       qijl_numvalue              2 -
TEXTLUMIOBJ                        qijl_numvalue              2 -
TEXTCONTOBJ                        qijl_numvalue              2 -
TEXTSATUOBJ                        qijl_numvalue              2 -
TEXTCLBROBJ                        qijl_numvalue              2 -
TEXTCLBGOBJ                        qijl_numvalue              2 -
TEXTCLBBOBJ                        qijl_numvalue              2 -
FILLLUMIOBJ                        qijl_numvalue              2 -
FILLCONTOBJ                        qijl_numvalue              2 -
FILLSATUOBJ                        qijl_numvalue              2 -
FILLCLBROBJ                        qijl_numvalue              2 -
FILLCLBGOBJ                        qijl_numvalue              2 -
FILLCLBBOBJ                        qijl_numvalue              2 -
LINELUMIOBJ                        qijl_numvalue              2 -
LINECONTOBJ                        qijl_numvalue              2 -
LINESATUOBJ                        qijl_numvalue              2 -
LINECLBROBJ                        qijl_numvalue              2 -
LINECLBGOBJ                        qijl_numvalue              2 -
LINECLBBOBJ                        qijl_numvalue              2 -
CTHICKNESS                         qijl_numvalue              2 -
MTHICKNESS                         qijl_numvalue              2 -
COLORTONE                          qijl_numvalue              2 -
MONOTONE                           qijl_numvalue              2 -
COLORDITHER                        qijl_ignore                0 -
MONODITHER                         qijl_ignore                0 -
REVERSAL                           qijl_colorlist             2 OFF
MIRROR                             qijl_colorlist             2 OFF
ECONOMODE                          qijl_colorlist             3 OFF
PLANESELECTK                       qijl_colorlist             3 OFF
PLANESELECTC                       qijl_colorlist             3 OFF
PLANESELECTM                       qijl_colorlist             3 OFF
PLANESELECTY                       qijl_colorlist             3 OFF
SMOOTHING                          qijl_colorlist             3 OFF
DITHERING                          qijl_colorlist             2 PHOTO
FILLDITHEROBJ                      qijl_colorlist             2 PHOTO
LINEDITHEROBJ                      qijl_colorlist             2 PHOTO
TEXTDITHEROBJ                      qijl_colorlist             2 PHOTO
IMAGEDITHEROBJ                     qijl_colorlist             2 PHOTO
DITHERFILE                         qijl_printqstring          2 -
IMGTHRESHOLD                       qijl_numvalue              2 -
IMGSHRINK                          qijl_numvalue              2 -
CWACS                              qijl_numvalue              2 -
IMGACCENTPHOTO                     qijl_colorlist             2 OFF
IMGACCENTPHOTODYNAMICRANGEPARAM    qijl_numvalue              2 -
ENHANCEBOLD                        qijl_colorlist             2 OFF
MINLINEWIDTH                       qijl_numvalue              2 -
COLORSELECT                        qijl_colorlist             2 COLOR
CHECKPAGEMONO                      qijl_colorlist             2 OFF
TWINCOLORMODE                      qijl_colorlist             0 OFF
VAGUEJUDGMENT                      qijl_colorlist             1 OFF
IMAGECORRECTION                    qijl_colorlist             2 OFF
FILLECONOMODE                      qijl_numvalue              2 -
LINEECONOMODE                      qijl_numvalue              2 -
TEXTECONOMODE                      qijl_numvalue              2 -
IMAGEECONOMODE                     qijl_numvalue              2 -
ECONOMODEFILL                      qijl_colorlist             3 OFF
ECONOMODELINE                      qijl_colorlist             3 OFF
ECONOMODETEXT                      qijl_colorlist             3 OFF
ECONOMODEIMAGE                     qijl_colorlist             3 OFF
QUALITYMODE                        qijl_colorlist             3 FAST
ERRORDIFFUSION                     qijl_colorlist             2 OFF
IJMULTIPASSNUM                     qijl_inkjet                2 -
IJSCANTYPE                         qijl_inkjet                2 ONE
IJHEADGAMMAK                       qijl_inkjet                2 -
IJHEADGAMMAC                       qijl_inkjet                2 -
IJHEADGAMMAM                       qijl_inkjet                2 -
IJHEADGAMMAY                       qijl_inkjet                2 -
CHARCOMPRESSION                    qijl_jobswitch             0 AUTO
PRNOFFSET                          qijl_jobswitch             0 AUTO
QRPIVALUE                          qijl_devicevalue           0 -
CDCBITBLTVER                       qijl_devicevalue           0 -
MACHINEID                          qijl_jobinfo               0 -
AUTOTRAYCHANGE                     qijl_paperhandling         1 OFF
LANG                               qijl_ignore                1 -
DISPLANG                           qijl_ignore                0 -
ORDERLY                            qijl_jobswitch             0 NORMAL
DUPLEXORDERLY                      qijl_jobswitch             0 NORMAL
JAMRECOVERY                        qijl_paperhandling         1 OFF
RESOLUTIONBORDER                   qijl_jobswitch             0 OFF
SETPRINTPAGE                       qijl_ignore                0 -
EMUCHANGEAFTER                     qijl_jobswitch             0 OFF
TIMEOUT                            qijl_ignore                1 -
DATE                               qijl_jobinfo               1 -
DUPLEXSTARTPAGE                    qijl_jobswitch             0 FRONTSIDE
DUPLEXMANFEEDER                    qijl_jobswitch             0 EVEN
BOOKLETPAPER                       qijl_papersize             0 SAME
PUNCHMARK                          qijl_jobswitch             0 OFF
WHITEPAPERSUPPRESS                 qijl_paperhandling         1 OFF
WHITEPAPERSUPPRESSMODE             qijl_paperhandling         0 OFF
TRAYPAPER1                         qijl_papersize             0 SAME
TRAYPAPER2                         qijl_papersize             0 SAME
TRAYPAPER3                         qijl_papersize             0 SAME
TRAYPAPER4                         qijl_papersize             0 SAME
TRAYPAPER5                         qijl_papersize             0 SAME
TRAYPAPER6                         qijl_papersize             0 SAME
TRAYPAPER7                         qijl_papersize             0 SAME
TRAYPAPER8                         qijl_papersize             0 SAME
TRAYPAPER9                         qijl_papersize             0 SAME
TRAYPAPER10                        qijl_papersize             0 SAME
TRAYPAPERORIENT1                   qijl_paperorient           0 PORTRAIT
TRAYPAPERORIENT2                   qijl_paperorient           0 PORTRAIT
TRAYPAPERORIENT3                   qijl_paperorient           0 PORTRAIT
TRAYPAPERORIENT4                   qijl_paperorient           0 PORTRAIT
TRAYPAPERORIENT5                   qijl_paperorient           0 PORTRAIT
TRAYPAPERORIENT6                   qijl_paperorient           0 PORTRAIT
TRAYPAPERORIENT7                   qijl_paperorient           0 PORTRAIT
TRAYPAPERORIENT8                   qijl_paperorient           0 PORTRAIT
TRAYPAPERORIENT9                   qijl_paperorient           0 PORTRAIT
TRAYPAPERORIENT10                  qijl_paperorient           0 PORTRAIT
TRAYPAPERMEDIA1                    qijl_mediatype             0 PLAIN
TRAYPAPERMEDIA2                    qijl_mediatype             0 PLAIN
TRAYPAPERMEDIA3                    qijl_mediatype             0 PLAIN
TRAYPAPERMEDIA4                    qijl_mediatype             0 PLAIN
TRAYPAPERMEDIA5                    qijl_mediatype             0 PLAIN
TRAYPAPERMEDIA6                    qijl_mediatype             0 PLAIN
TRAYPAPERMEDIA7                    qijl_mediatype             0 PLAIN
TRAYPAPERMEDIA8                    qijl_mediatype             0 PLAIN
TRAYPAPERMEDIA9                    qijl_mediatype             0 PLAIN
TRAYPAPERMEDIA10                   qijl_mediatype             0 PLAIN
TRAYLOCKSTATUS1                    qijl_lockstatus            0 OFF
TRAYLOCKSTATUS2                    qijl_lockstatus            0 OFF
TRAYLOCKSTATUS3                    qijl_lockstatus            0 OFF
TRAYLOCKSTATUS4                    qijl_lockstatus            0 OFF
TRAYLOCKSTATUS5                    qijl_lockstatus            0 OFF
TRAYLOCKSTATUS6                    qijl_lockstatus            0 OFF
TRAYLOCKSTATUS7                    qijl_lockstatus            0 OFF
TRAYLOCKSTATUS8                    qijl_lockstatus            0 OFF
TRAYLOCKSTATUS9                    qijl_lockstatus            0 OFF
TRAYLOCKSTATUS10                   qijl_lockstatus            0 OFF
LCTPAPER1                          qijl_papersize             0 SAME
LCTPAPER2                          qijl_papersize             0 SAME
LCTPAPERORIENT1                    qijl_paperorient           0 PORTRAIT
LCTPAPERORIENT2                    qijl_paperorient           0 PORTRAIT
LCTPAPERMEDIA1                     qijl_mediatype             0 PLAIN
LCTPAPERMEDIA2                     qijl_mediatype             0 PLAIN
LCTLOCKSTATUS1                     qijl_lockstatus            0 OFF
LCTLOCKSTATUS2                     qijl_lockstatus            0 OFF
MANUALPAPER                        qijl_papersize             0 SAME
MANUALPAPERORIENT                  qijl_paperorient           0 PORTRAIT
MANUALPAPERMEDIA                   qijl_mediatype             0 PLAIN
MANUALLOCKSTATUS                   qijl_lockstatus            0 OFF
MULTIPAPER                         qijl_papersize             0 SAME
MULTIPAPERORIENT                   qijl_paperorient           0 PORTRAIT
MULTIPAPERMEDIA                    qijl_mediatype             0 PLAIN
MULTILOCKSTATUS                    qijl_lockstatus            0 OFF
MEMORYSIZE                         qijl_memorysize            1 -
MEMORYUSAGE                        qijl_jobswitch             0 PAGE
IMAGEPRINT                         qijl_jobswitch             4 OFF
ROLLPAPER1                         qijl_papersize             0 SAME
ROLLPAPER2                         qijl_papersize             0 SAME
ROLLPAPER3                         qijl_papersize             0 SAME
ROLLPAPER4                         qijl_papersize             0 SAME
ROLLPAPERORIENT1                   qijl_paperorient           0 PORTRAIT
ROLLPAPERORIENT2                   qijl_paperorient           0 PORTRAIT
ROLLPAPERORIENT3                   qijl_paperorient           0 PORTRAIT
ROLLPAPERORIENT4                   qijl_paperorient           0 PORTRAIT
ROLLPAPERMEDIA1                    qijl_mediatype             0 PLAIN
ROLLPAPERMEDIA2                    qijl_mediatype             0 PLAIN
ROLLPAPERMEDIA3                    qijl_mediatype             0 PLAIN
ROLLPAPERMEDIA4                    qijl_mediatype             0 PLAIN
ROLLLOCKSTATUS1                    qijl_lockstatus            0 OFF
ROLLLOCKSTATUS2                    qijl_lockstatus            0 OFF
ROLLLOCKSTATUS3                    qijl_lockstatus            0 OFF
ROLLLOCKSTATUS4                    qijl_lockstatus            0 OFF
PRINTERTYPE                        qijl_jobswitch             0 LASER
PAPERFEEDINGSTATUS                 qijl_paperfeedingstatus    0 -
DEFAULTPAPERFEED                   qijl_paperfeed             0 SEF
DEFAULTMULTITRAYFEED               qijl_paperfeed             0 SEF
DEFAULTMANUALTRAYFEED              qijl_paperfeed             0 SEF
FORCEFEED                          qijl_paperfeed             0 SEF
CAPINITPAGE                        qijl_capvalue              0 -
CAPORDER                           qijl_capmode               0 PAPER
CAPTION1                           qijl_capmode               0 OFF
CAPTION2                           qijl_capmode               0 OFF
CAPTION3                           qijl_capmode               0 OFF
CAPTION4                           qijl_capmode               0 OFF
CAPCHAR1                           qijl_capstring             0 -
CAPCHAR2                           qijl_capstring             0 -
CAPCHAR3                           qijl_capstring             0 -
CAPCHAR4                           qijl_capstring             0 -
CAPFONTNAME1                       qijl_capstring             0 -
CAPFONTNAME2                       qijl_capstring             0 -
CAPFONTNAME3                       qijl_capstring             0 -
CAPFONTNAME4                       qijl_capstring             0 -
CAPFONTPOINT1                      qijl_capvalue              0 -
CAPFONTPOINT2                      qijl_capvalue              0 -
CAPFONTPOINT3                      qijl_capvalue              0 -
CAPFONTPOINT4                      qijl_capvalue              0 -
CAPFONTSTYLE1                      qijl_capmode               0 NORMAL
CAPFONTSTYLE2                      qijl_capmode               0 NORMAL
CAPFONTSTYLE3                      qijl_capmode               0 NORMAL
CAPFONTSTYLE4                      qijl_capmode               0 NORMAL
CAPFONTTHICKNESS1                  qijl_capvalue              0 -
CAPFONTTHICKNESS2                  qijl_capvalue              0 -
CAPFONTTHICKNESS3                  qijl_capvalue              0 -
CAPFONTTHICKNESS4                  qijl_capvalue              0 -
CAPFONTCOLORRED1                   qijl_capvalue              0 -
CAPFONTCOLORGREEN1                 qijl_capvalue              0 -
CAPFONTCOLORBLUE1                  qijl_capvalue              0 -
CAPFONTCOLORRED2                   qijl_capvalue              0 -
CAPFONTCOLORGREEN2                 qijl_capvalue              0 -
CAPFONTCOLORBLUE2                  qijl_capvalue              0 -
CAPFONTCOLORRED3                   qijl_capvalue              0 -
CAPFONTCOLORGREEN3                 qijl_capvalue              0 -
CAPFONTCOLORBLUE3                  qijl_capvalue              0 -
CAPFONTCOLORRED4                   qijl_capvalue              0 -
CAPFONTCOLORGREEN4                 qijl_capvalue              0 -
CAPFONTCOLORBLUE4                  qijl_capvalue              0 -
CAPEFFECT1                         qijl_capmode               0 NONE
CAPEFFECT2                         qijl_capmode               0 NONE
CAPEFFECT3                         qijl_capmode               0 NONE
CAPEFFECT4                         qijl_capmode               0 NONE
CAPPOSITION1                       qijl_capmode               0 UPPERLEFT
CAPPOSITION2                       qijl_capmode               0 UPPERLEFT
CAPPOSITION3                       qijl_capmode               0 UPPERLEFT
CAPPOSITION4                       qijl_capmode               0 UPPERLEFT
CAPSHIFTX1                         qijl_capvalue              0 -
CAPSHIFTX2                         qijl_capvalue              0 -
CAPSHIFTX3                         qijl_capvalue              0 -
CAPSHIFTX4                         qijl_capvalue              0 -
CAPSHIFTY1                         qijl_capvalue              0 -
CAPSHIFTY2                         qijl_capvalue              0 -
CAPSHIFTY3                         qijl_capvalue              0 -
CAPSHIFTY4                         qijl_capvalue              0 -
REMOTEPRINT                        qijl_jobswitch             0 OFF
TELNO                              qijl_jobinfo               0 -
TELLINE                            qijl_jobinfo               0 -
QIVSVER                            qijl_jobinfo               0 -
FORCESET                           qijl_ignore                0 -
FORCE                              qijl_ignore                0 -
FORMOVERLAY                        qijl_formmode              0 OFF
SAVEFORMDATA                       qijl_formmode              0 OFF
SAVEFORMPAGE                       qijl_formmode              0 PAGE
FORMORDER                          qijl_formmode              0 PAPER
FORMPAGE                           qijl_formmode              0 ALL
FORMPAGESTART                      qijl_formvalue             0 -
FORMPAGEEND                        qijl_formvalue             0 -
FORMALG                            qijl_formmode              0 FRONT
FORMFITNESS                        qijl_formmode              0 OFF
FORMXOFFSET                        qijl_formvalue             0 -
FORMYOFFSET                        qijl_formvalue             0 -
FORMFILENAME                       qijl_jobinfo               0 -
TABPOSITION                        qijl_jobswitch             0 OFF
TABSTOCKSHIFTPRINT                 qijl_jobswitch             0 OFF
CHAPTERPRINT                       qijl_chapter               0 OFF
CHAPTERPRINTTRAY#                  qijl_chapter               0 TRAY1
CHAPTERPRINTDUPLEX#                qijl_chapter               0 OFF
CHAPTERPRINTMEDIA#                 qijl_chapter               0 PLAIN
CHAPTERPAGENUMBER#                 qijl_chapter               0 -
CHAPTERPAGETRAY#                   qijl_chapter               0 CHAPTERPRINTTRAY1
CHAPTERPAGE#                       qijl_chapter               0 BLANK
CHAPTERPAGESTART#                  qijl_chapter               0 -
CHAPTERPAGEEND#                    qijl_chapter               0 -
PRINTERSTAMP                       qijl_jobswitch             0 OFF
JIMONCDCFORM                       qijl_jobswitch             0 OFF
SCANLINERULE                       qijl_jobswitch             0 WINDOWS
DRAWPRIMITIVELINE                  qijl_jobswitch             0 OFF
DRAWLINEBLACK                      qijl_jobswitch             0 OFF
DRAWFILLBLACK                      qijl_jobswitch             0 OFF
DRAWBRUSHMETHOD                    qijl_jobswitch             0 OFF
BRUSHMAGNIFICATION                 qijl_devicevalue           0 -
DUP1PFEED                          qijl_jobswitch             0 OFF
IMGMONOMODEMERGE                   qijl_jobswitch             0 OFF
CHARCOMPRESSIONENABLE              qijl_jobswitch             0 OFF
ENHANCEBOLDENABLE                  qijl_jobswitch             0 OFF
ICMPROCESSOR                       qijl_jobswitch             0 PREPROCESSOR
CHARPROCESSSPEC                    qijl_jobswitch             0 SPEC1
PAPERFEEDADJUST                    qijl_inkjet                0 OFF
PAPERERRORCHECK                    qijl_inkjet                0 OFF
IJPAGESPOOL                        qijl_inkjet                0 OFF
DRYINKTIMER                        qijl_inkjet                0 -
IJDEPENDSFILENAME                  qijl_jobinfo               0 -
SPECIALORDER                       qijl_special               0 -
SPECIALORDERPARAM#                 qijl_special               0 -
SAVEICDC                           qijl_optionswitch          0 OFF
PASSTHROUGH                        qijl_optionswitch          0 OFF
LOGFILEPRINT                       qijl_optionswitch          0 OFF
LOGLEVEL                           qijl_optionswitch          0 NONE
BANDSIZE                           qijl_optionvalue           0 -
NOOPTIMIZE                         qijl_optionswitch          0 OFF
NOFORMJIMON                        qijl_optionswitch          0 OFF
PHYSMEMRATIO                       qijl_optionvalue           0 -
DEBUGPARAM1                        qijl_optionvalue           0 -
DEBUGPARAM2                        qijl_optionvalue           0 -
DEBUGPARAM3                        qijl_optionvalue           0 -
DEBUGPARAM4                        qijl_optionvalue           0 -
MODE1LIMIT                         qijl_optionvalue           0 -
QRPIRATIO                          qijl_optionvalue           0 -
)";

// Gives the function pointer for a parser's name as written in kRows, since the table itself holds
// only pointers and a pointer cannot be compared with text. A row that uses a new parser needs an
// entry here first; otherwise the at() call in the row test throws std::out_of_range instead of
// reporting a plain mismatch.
const std::map<std::string, PJLVALUEPARSER>& parsersByName() {
    // Built once, on the first call, and shared by all later ones, so looking up a parser for 576
    // rows does not rebuild the map 576 times. The entries are written in alphabetical order for
    // the reader only; std::map sorts by key in any case.
    static const std::map<std::string, PJLVALUEPARSER> parsers = {
        {"qijl_binding", qijl_binding},
        {"qijl_bindposition", qijl_bindposition},
        {"qijl_capmode", qijl_capmode},
        {"qijl_capstring", qijl_capstring},
        {"qijl_capvalue", qijl_capvalue},
        {"qijl_chapter", qijl_chapter},
        {"qijl_collate", qijl_collate},
        {"qijl_colorlist", qijl_colorlist},
        {"qijl_copies", qijl_copies},
        {"qijl_cropmarks", qijl_cropmarks},
        {"qijl_cutsize", qijl_cutsize},
        {"qijl_devicevalue", qijl_devicevalue},
        {"qijl_fold", qijl_fold},
        {"qijl_fonttable", qijl_fonttable},
        {"qijl_formmode", qijl_formmode},
        {"qijl_formvalue", qijl_formvalue},
        {"qijl_ignore", qijl_ignore},
        {"qijl_inkjet", qijl_inkjet},
        {"qijl_jobinfo", qijl_jobinfo},
        {"qijl_jobswitch", qijl_jobswitch},
        {"qijl_lockstatus", qijl_lockstatus},
        {"qijl_margin", qijl_margin},
        {"qijl_marking", qijl_marking},
        {"qijl_markingvalue", qijl_markingvalue},
        {"qijl_mediatype", qijl_mediatype},
        {"qijl_memorysize", qijl_memorysize},
        {"qijl_mixeddirrotation", qijl_mixeddirrotation},
        {"qijl_numvalue", qijl_numvalue},
        {"qijl_nup", qijl_nup},
        {"qijl_optionswitch", qijl_optionswitch},
        {"qijl_optionvalue", qijl_optionvalue},
        {"qijl_paperfeed", qijl_paperfeed},
        {"qijl_paperfeedingstatus", qijl_paperfeedingstatus},
        {"qijl_papergeometry", qijl_papergeometry},
        {"qijl_paperhandling", qijl_paperhandling},
        {"qijl_paperorient", qijl_paperorient},
        {"qijl_paperscale", qijl_paperscale},
        {"qijl_paperscalemode", qijl_paperscalemode},
        {"qijl_papersize", qijl_papersize},
        {"qijl_perfectbind", qijl_perfectbind},
        {"qijl_perfectbindcovertray", qijl_perfectbindcovertray},
        {"qijl_posterprint", qijl_posterprint},
        {"qijl_posterstick", qijl_posterstick},
        {"qijl_printmarks", qijl_printmarks},
        {"qijl_printqstring", qijl_printqstring},
        {"qijl_punch", qijl_punch},
        {"qijl_ringbindmode", qijl_ringbindmode},
        {"qijl_rotationenable", qijl_rotationenable},
        {"qijl_scaletype", qijl_scaletype},
        {"qijl_sheet", qijl_sheet},
        {"qijl_special", qijl_special},
        {"qijl_staple", qijl_staple},
        {"qijl_tray", qijl_tray},
        {"qijl_trimmode", qijl_trimmode},
        {"qijl_trimsideedgecut", qijl_trimsideedgecut},
        {"qijl_trimtrimmode", qijl_trimtrimmode},
        {"qijl_wmkmode", qijl_wmkmode},
        {"qijl_wmkstring", qijl_wmkstring},
        {"qijl_wmkvalue", qijl_wmkvalue},
    };
    // The reference stays valid after the return because the map is static.
    return parsers;
}

// Walks the written list and the real table side by side, one row of each per turn. Two checks
// after the loop close the gaps it leaves: the count shows that the whole text was read, and the
// null name shows that the table has no further rows. A row missing in the middle shifts
// everything behind it and makes a long run of failures, so the first one reported is the one that
// points to the cause.
TEST(VariableTable, EveryRowHasItsParserMaskAndKeywords) {
    // Extraction with >> skips white space, so the line break that opens the raw string and the
    // padding between the columns need no handling. It also means that no field may be empty or
    // contain a blank, which is why a row without keywords is written with "-".
    std::istringstream rows(kRows);
    std::string name, parserName, first;
    // Read as a decimal number that combines bits: APLPAGELAYOUT has 5, which is 4 + 1, and
    // BITSPERDOT has 3, which is 2 + 1. A row with 0 has no bit set.
    int mask = 0;
    // Points at the first row and is moved by hand. The table carries no length; its end is a row
    // whose name is null.
    const PJLVARIABLE* row = PJL_GetVariableTable();
    // Counts the rows compared so far, so inside the loop it is the zero-based position of the
    // current row, which the name check prints.
    int count = 0;
    // Stops at the end of the text, but also at the first line whose third field is not a number.
    // Such a slip would end the loop early and quietly; the count after the loop is what reveals
    // it.
    while (rows >> name >> parserName >> mask >> first) {
        // Must come before the other checks and must be an ASSERT. If the list is longer than the
        // table, row stands on the closing row: comparing its null name with a std::string is
        // invalid, and going on would step past the end of the table. The assertion leaves the
        // test at once and names the first variable that has no row.
        ASSERT_NE(row->name, nullptr) << "table ends before " << name;
        // Compares the characters, because one side is a std::string. It is an EXPECT, so the rest
        // of the row is still checked after a mismatch and one run shows all the differences.
        EXPECT_EQ(row->name, name) << "row " << count;
        // Compares function addresses: the row has to hold the very function that the list names,
        // and one that merely behaves alike does not pass.
        EXPECT_EQ(row->parser, parsersByName().at(parserName)) << name;
        // Compares the complete mask, so a bit too many fails just as a missing one does. For
        // APLPAGESIZE the list says 4, and a row with 5 would be reported.
        EXPECT_EQ(row->passMask, mask) << name;
        // Only the head of the keyword list is looked at. That tells a wrong list from the right
        // one when they start differently, while lists with the same first keyword, such as the
        // many that begin with OFF, look alike here. The null test comes first because a row such
        // as COPIES has no list to index.
        const std::string keyword = row->keywords ? row->keywords[0].keyword : "-";
        // For rows without a list both sides are "-", so a list added to such a row, or dropped
        // from another one, shows up as a mismatch.
        EXPECT_EQ(keyword, first) << name;
        // Moves in step with the text. After the last line it stands just behind the final
        // compared row, which is where the checks below expect the closing row.
        ++row;
        ++count;
    }
    // Has to be changed together with kRows whenever a row is added or removed. It guards the
    // text, not the table: if reading stopped halfway, the rows seen until then could all have
    // matched.
    EXPECT_EQ(count, 576);
    // Catches rows that the table has beyond the written list. The scans in the lookup test also
    // rely on this null name to stop.
    EXPECT_EQ(row->name, nullptr);
    // The closing row must be empty in its parser as well, so it offers nothing that could be
    // called.
    EXPECT_EQ(row->parser, nullptr);
}

// Fixes the matching rules with chosen names. An ordinary row needs the whole name in the same
// case, so COPIESX and copies find nothing. A "#" row asks only for its prefix and takes whatever
// follows, even nothing: CHAPTERPRINTTRAY without a number still finds CHAPTERPRINTTRAY#, and
// judging the number is left to the parser.
TEST(VariableTable, NamesMatchWholeOrByTheirPrefixRow) {
    // The CHAPTERPAGE cases depend on the order of the table. CHAPTERPAGETRAY# stands before
    // CHAPTERPAGE# and so answers for its own names. CHAPTERPAGESTART# and CHAPTERPAGEEND# stand
    // after it, so CHAPTERPAGE# answers for CHAPTERPAGESTART3 and CHAPTERPAGEEND3, and the keyword
    // list handed to the parser is that of CHAPTERPAGE#. Moving these rows changes the answers.
    // SPECIALORDER is shorter than the prefix SPECIALORDERPARAM, so it can only match its own row.
    struct Case {
        const char* name;
        const char* row;
    } cases[] = {{"COPIES", "COPIES"},
                 {"COPIESX", nullptr},
                 {"copies", nullptr},
                 {"CHAPTERPRINTTRAY7", "CHAPTERPRINTTRAY#"},
                 {"CHAPTERPRINTTRAY", "CHAPTERPRINTTRAY#"},
                 {"CHAPTERPAGESTART3", "CHAPTERPAGE#"},
                 {"CHAPTERPAGEEND3", "CHAPTERPAGE#"},
                 {"CHAPTERPAGETRAY3", "CHAPTERPAGETRAY#"},
                 {"SPECIALORDERPARAM2", "SPECIALORDERPARAM#"},
                 {"SPECIALORDER", "SPECIALORDER"}};
    for (const Case& c : cases) {
        // The row is kept in a variable because it may be null, which is the right answer for
        // COPIESX and copies.
        const PJLVARIABLE* row = PJL_FindVariable(c.name);
        // EXPECT_STREQ compares the text and treats two null pointers as equal, so one line covers
        // both the names that have a row and those that have none. The name found is the row's
        // own, with its "#" and without the number asked for.
        EXPECT_STREQ(row ? row->name : nullptr, c.row) << c.name;
    }
}

// Every name the table can meet is answered by the first row serving it, as a scan in table
// order finds it: each row's own name, the name with a number after it, and the name cut short.
TEST(VariableTable, EveryNameFindsTheFirstRowServingIt) {
    // States the matching rule in its simplest form, separately from PJL_FindVariable, so that the
    // two can be held against each other. If the rule is changed on purpose, it has to change here
    // too.
    const auto serves = [](const std::string& row, const std::string& name) {
        // The test for an empty name protects back(), which must not be called on an empty string.
        if (!row.empty() && row.back() == '#')
            return name.compare(0, row.size() - 1, row, 0, row.size() - 1) == 0;
        // Without the "#" the whole name has to be equal, including its length and case.
        return row == name;
    };
    // Gives the reference answer by reading the table from the top. The return type is written out
    // because the lambda returns a row pointer in one place and nullptr in another, from which no
    // common type can be deduced.
    const auto scan = [&](const std::string& name) -> const PJLVARIABLE* {
        // Ends at the null name of the closing row, which must never reach serves, as a
        // std::string cannot be built from a null pointer.
        for (const PJLVARIABLE* row = PJL_GetVariableTable(); row->name; ++row) {
            // The first hit decides and later rows are not looked at. For CHAPTERPAGEEND7 the scan
            // stops at CHAPTERPAGE#, although CHAPTERPAGEEND# further down would serve the name as
            // well.
            if (serves(row->name, name))
                return row;
        }
        // No row serves the name. The lookup is then expected to return null too, so a hit too
        // many counts as an error just like a missing one.
        return nullptr;
    };
    // Counts the names tried, for the check at the end that the loops really did their work.
    int names = 0;
    // The table supplies its own test names, so a new row is covered without a change here. The
    // work grows with the square of the table: 576 rows with five names each make 2880 scans of up
    // to 576 rows, which is still small for a test.
    for (const PJLVARIABLE* row = PJL_GetVariableTable(); row->name; ++row) {
        // A copy, because the sign at its end may be cut off and the table must stay as it is.
        std::string base(row->name);
        // The "#" marks a prefix row and is not part of a name that would be asked for, so
        // CHAPTERPAGE# contributes CHAPTERPAGE.
        if (!base.empty() && base.back() == '#')
            base.pop_back();
        // Five variations of each name. COPIES yields COPIES, COPIES7, COPIES12, COP and COPIESX.
        // The numbers try the prefix rows with one and two digits, the X tries a tail that is no
        // number, and the half tries a name cut short. A variation may also hit a different row:
        // half of the 13 letters of DUPLEXORDERLY is 6, which leaves DUPLEX, a variable of its
        // own. That is why the answer is worked out by scan and not assumed to be the current row.
        for (const std::string& name :
             {base, base + "7", base + "12", base.substr(0, base.size() / 2), base + "X"}) {
            // May be null and often is, since most rows take neither a number nor an X after their
            // name.
            const PJLVARIABLE* want = scan(name);
            // Compares row addresses, not names, so the lookup has to return the same entry of the
            // table as the scan. The message has to allow for a null row, hence its "none".
            EXPECT_EQ(PJL_FindVariable(name.c_str()), want)
                << name << " wants " << (want ? want->name : "none");
            // Counted whether or not a row was found, as a name correctly left without a row is a
            // result too.
            ++names;
        }
    }
    // Asked separately because the loop cannot produce it: even the shortest name, NUP, still
    // leaves one letter when it is halved.
    EXPECT_EQ(PJL_FindVariable(""), scan("")) << "the empty name";
    // A floor, not an exact number: 576 rows times five names make 2880. It fails if the table
    // ends far too early, which would otherwise let the loops pass after comparing next to
    // nothing, yet rows can be added or removed without touching it.
    EXPECT_GT(names, 2000);
}

// Goes from a stored code back to a keyword. Several keywords of a list may share one code, and
// then the one that stands first in the list is returned, so the way back need not give the word
// that was originally read. The order within a keyword list therefore matters, not only the codes.
TEST(VariableTable, CodesTurnBackIntoTheirFirstKeyword) {
    // Fetches the list once for the two checks below. The variable is named as it stands in the
    // table, and the list belongs to its row.
    const PJLKEYWORD* emulation = PJL_KeywordsOf("EMUCHANGEAFTER");
    // Code 2 is also what the keyword QCS stores, as ValueParserTest.cpp shows, so reading QCS and
    // turning the code back gives OFF.
    EXPECT_STREQ(PJL_KeywordOfCode(emulation, 2), "OFF");
    // A code further along in the same list, which shows that the search goes on past the keywords
    // that do not match.
    EXPECT_STREQ(PJL_KeywordOfCode(emulation, 10), "PS3");
    // Code 0 is an ordinary code here, so neither the search nor a caller may take 0 to mean that
    // no keyword was given.
    EXPECT_STREQ(PJL_KeywordOfCode(PJL_KeywordsOf("POSTERPRINT"), 0), "OFF");
    // The keywords depend on the list: 7 means LEFT2 only because the list of STAPLE is passed.
    EXPECT_STREQ(PJL_KeywordOfCode(PJL_KeywordsOf("STAPLE"), 7), "LEFT2");
    // A code that no keyword of the list has gives null, so a caller must check the result before
    // using it as text.
    EXPECT_EQ(PJL_KeywordOfCode(PJL_KeywordsOf("STAPLE"), 99), nullptr);
    // COPIES takes a number and has "-" in kRows, so there is no list to return. The name itself
    // is known to the table; null here says that the row has no keywords, and callers must be
    // ready for that.
    EXPECT_EQ(PJL_KeywordsOf("COPIES"), nullptr);
}

}  // namespace
