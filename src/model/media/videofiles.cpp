// Deciding from a media file's name alone whether it is a video.
#include "media/videofiles.h"

#include <algorithm>
#include <array>
#include <string>

namespace {
// Sorted by bytes so that a binary search finds an entry; several entries are
// also used for other kinds of file ("bin", "dat", "srt", ...) and count as
// video all the same.
// clang-format off
constexpr std::array<std::string_view, 379> kVideoExtensions = {
    "264", "3g2", "3gp", "3gp2", "3gpp", "3gpp2", "3mm", "3p2", "60d", "787", "890", "aaf", "aec",
    "aep", "aepx", "aet", "aetx", "ajp", "ale", "am", "amc", "amv", "amx", "anim", "aqt", "arcut",
    "arf", "asf", "asx", "avb", "avc", "avd", "avi", "avp", "avs", "avv", "axm", "bdm", "bdmv",
    "bdt2", "bdt3", "bik", "bin", "bix", "bmk", "bnp", "box", "bs4", "bsf", "bvr", "byu", "camproj",
    "camrec", "camv", "ced", "cel", "cine", "cip", "clpi", "cmmp", "cmmtpl", "cmproj", "cmrec",
    "cpi", "cst", "cvc", "cx3", "d2v", "d3v", "dat", "dav", "dce", "dck", "dcr", "ddat", "dif",
    "dir", "divx", "dlx", "dmb", "dmsd", "dmsd3d", "dmsm", "dmsm3d", "dmss", "dmx", "dnc", "dpa",
    "dpg", "dream", "dsy", "dv", "dv-avi", "dv4", "dvdmedia", "dvr", "dvr-ms", "dvx", "dxr", "dzm",
    "dzp", "dzt", "edl", "evo", "eye", "ezt", "f4p", "f4v", "fbr", "fbz", "fcp", "fcproject", "ffd",
    "flc", "flh", "fli", "flv", "flx", "gfp", "gl", "gom", "grasp", "gts", "gvi", "gvp", "h264",
    "hdmov", "hkm", "ifo", "imovieproj", "imovieproject", "ircp", "irf", "ism", "ismc", "ismv",
    "iva", "ivf", "ivr", "ivs", "izz", "izzy", "jss", "jts", "jtv", "k3g", "kmv", "ktn", "lrec",
    "lsf", "lsx", "m15", "m1pg", "m1v", "m21", "m2a", "m2p", "m2t", "m2ts", "m2v", "m4e", "m4u",
    "m4v", "m75", "mani", "meta", "mgv", "mj2", "mjp", "mjpg", "mk3d", "mkv", "mmv", "mnv", "mob",
    "mod", "modd", "moff", "moi", "moov", "mov", "movie", "mp21", "mp2v", "mp4", "mp4v", "mpe",
    "mpeg", "mpeg1", "mpeg4", "mpf", "mpg", "mpg2", "mpgindex", "mpl", "mpls", "mpsub", "mpv",
    "mpv2", "mqv", "msdvd", "mse", "msh", "mswmm", "mts", "mtv", "mvb", "mvc", "mvd", "mve", "mvex",
    "mvp", "mvy", "mxf", "mxv", "mys", "ncor", "nsv", "nut", "nuv", "nvc", "ogm", "ogv", "ogx",
    "osp", "otrkey", "pac", "par", "pds", "pgi", "photoshow", "piv", "pjs", "playlist", "plproj",
    "pmf", "pmv", "pns", "ppj", "prel", "pro", "prproj", "prtl", "psb", "psh", "pssd", "pva", "pvr",
    "pxv", "qt", "qtch", "qtindex", "qtl", "qtm", "qtz", "r3d", "rcd", "rcproject", "rdb", "rec",
    "rm", "rmd", "rmp", "rms", "rmv", "rmvb", "roq", "rp", "rsx", "rts", "rum", "rv", "rvid", "rvl",
    "sbk", "sbt", "scc", "scm", "scn", "screenflow", "sec", "sedprj", "seq", "sfd", "sfvidcap",
    "siv", "smi", "smil", "smk", "sml", "smv", "spl", "sqz", "srt", "ssf", "ssm", "stl", "str",
    "stx", "svi", "swf", "swi", "swt", "tda3mt", "tdx", "thp", "tivo", "tix", "tod", "tp", "tp0",
    "tpd", "tpr", "trp", "ts", "tsp", "ttxt", "tvs", "usf", "usm", "vc1", "vcpf", "vcr", "vcv",
    "vdo", "vdr", "vdx", "veg", "vem", "vep", "vf", "vft", "vfw", "vfz", "vgz", "vid", "video",
    "viewlet", "viv", "vivo", "vlab", "vob", "vp3", "vp6", "vp7", "vpj", "vro", "vs4", "vse", "vsp",
    "w32", "wcp", "webm", "wlmp", "wm", "wmd", "wmmp", "wmv", "wmx", "wot", "wp3", "wpl", "wtv",
    "wvx", "xej", "xel", "xesc", "xfl", "xlmv", "xmv", "xvid", "y4m", "yog", "yuv", "zeg", "zm1",
    "zm2", "zm3", "zmv",
};
// clang-format on

bool isSeparator(char c)
{
    // The colon counts because it ends a drive name, and both slashes count whatever the platform.
    return c == '.' || c == '\\' || c == ':' || c == '/';
}

std::string extensionOf(const std::string& name)
{
    // The extension starts at the last dot unless a directory or drive
    // separator comes after it.
    const auto pos = std::find_if(name.rbegin(), name.rend(), isSeparator);
    // The test for rend() has to come first, as a name without any separator leaves nothing to
    // dereference. In "dir.v2/clip" the last separator is the slash, so the dot in the folder name
    // is not taken for an extension.
    if (pos == name.rend() || *pos != '.')
        return {};
    // base() points just past the dot, so std::prev steps back onto it and the copy starts with
    // the dot. As this was the last separator, it is the only dot in the copy, and the erase below
    // turns ".mp4" into "mp4". A name that ends in a dot gives an empty extension.
    std::string ext(std::prev(pos.base()), name.end());
    std::erase(ext, '.');
    return ext;
}

std::string trimmedLowerAscii(std::string text)
{
    // Control characters and the space are blank. Without the cast, the bytes of a non-ASCII
    // character would be negative where char is signed, and would be trimmed as well.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) < 33; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    // In a text of blanks alone, `first` is the end and `last` the beginning, so the range is
    // reversed and must not be copied; the result is then empty.
    text = first < last ? std::string(first, last) : std::string();
    for (char& c : text) {
        // Only A to Z are changed, so the result does not depend on the locale.
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}
} // namespace

std::span<const std::string_view> videoExtensions()
{
    // The span refers to the constant table itself, which lives as long as the program, so callers
    // may keep it.
    return kVideoExtensions;
}

bool isVideoFile(const QString& fileName)
{
    // Copying the name can run out of memory; such a failure is answered with false and does not
    // reach the caller.
    try {
        const QByteArray bytes = fileName.toUtf8();
        const std::string ext = trimmedLowerAscii(extensionOf(std::string(bytes.constData(), size_t(bytes.size()))));
        // The search finds whole entries only, and it relies on the table staying in byte order: a
        // new extension put in the wrong place could go unfound or hide others. "Clip.MP4 "
        // arrives here as "mp4" and is found; an empty extension has no entry and gives false.
        return std::binary_search(kVideoExtensions.begin(), kVideoExtensions.end(), std::string_view(ext));
    } catch (...) {
        return false;
    }
}
