// The tree window's own GL: the noise image of texture unit 6 and the statistics overlay.
#include <GL/glew.h>

#include <algorithm>
#include <cstdio>

#include "dadedor/assets/AssetImages.h"
#include "dadedor/tree_model/ModelDrawState.h"
#include "dadedor/tree_model/SceneStatistics.h"
#include "dadedor/tree_model/ShaderConstants.h"
#include "dadedor/tree_window/TreeWindow.h"
#include "lumcommon_source/gl/LumTextureText.h"

namespace
{

constexpr uint32_t kNoiseUnit = 6;
// Sizes and margins are in window pixels, because DrawStatisticsOverlay sets up a projection of
// one unit per pixel.
constexpr float kOverlayTextSize = 12.0f;
constexpr float kOverlayMargin = 8.0f;

// Mode 4 reads as triangles; every other value falls through to quads.
const char* PrimitiveWord(int32_t nMode) { return nMode == 4 ? "tris" : "quads"; }

// Appends one block: the title, a line for each entry of kStatisticsRows, the total, then the
// extras that are not zero. FitStatisticsOverlay later recognises lines by their text, so the
// wording here must stay in step with CountsNothing and IsTitleOrTotal.
void AppendRecord(std::vector<std::string>& lines, const char* pszTitle, const SSceneStatistics& s)
{
    char szLine[128];
    lines.emplace_back(pszTitle);
    int64_t nTotal = 0;
    for (const SStatisticsRow& row : kStatisticsRows)
    {
        int64_t nCount = 0;
        int32_t nMode = 4;
        // A negative first kind marks the row whose count and primitive type come from the mesh
        // force fields instead of the per-kind arrays.
        if (row.m_anKinds[0] < 0)
        {
            nCount = s.m_nMeshForcePrimitives;
            nMode = s.m_nMeshForcePrimitiveType;
        }
        else
        {
            // The first kind decides the word for the whole row; the others add to the count.
            // Negative entries are unused slots and must not index the arrays.
            nMode = s.m_anPrimitiveTypes[row.m_anKinds[0]];
            for (int nKind : row.m_anKinds)
                if (nKind >= 0)
                    nCount += s.m_anPrimitives[nKind];
        }
        nTotal += nCount;
        std::snprintf(szLine, sizeof(szLine), "%s %lld %s", row.m_pLabel, static_cast<long long>(nCount),
                      PrimitiveWord(nMode));
        lines.emplace_back(szLine);
    }
    std::snprintf(szLine, sizeof(szLine), "TOTAL: %lld", static_cast<long long>(nTotal));
    lines.emplace_back(szLine);
    // These counts are not primitives, so they stay out of the total, and a zero leaves no line.
    const struct
    {
        const char* m_pszLabel;
        int32_t m_nCount;
    } extras[] = {{"bones:", s.m_nBones}, {"cages:", s.m_nCages}, {"proxies:", s.m_nProxies}};
    for (const auto& extra : extras)
        if (extra.m_nCount != 0)
        {
            std::snprintf(szLine, sizeof(szLine), "%s %d", extra.m_pszLabel, extra.m_nCount);
            lines.emplace_back(szLine);
        }
}

// Checks the counts and ignores the primitive types, since a type without a count gives nothing to
// show.
bool IsEmpty(const SSceneStatistics& s)
{
    if (s.m_nMeshForcePrimitives != 0 || s.m_nProxies != 0 || s.m_nBones != 0 || s.m_nCages != 0)
        return false;
    for (int32_t n : s.m_anPrimitives)
        if (n != 0)
            return false;
    return true;
}

} // namespace

std::vector<std::string> BuildStatisticsLines(const SSceneStatistics& model, const SSceneStatistics& selection)
{
    std::vector<std::string> lines;
    AppendRecord(lines, "POLYGONS - MODEL", model);
    if (!IsEmpty(selection))
    {
        // The blank separator is a line like the others: it takes up height, and it survives both
        // of the shortened lists.
        lines.emplace_back(std::string());
        AppendRecord(lines, "POLYGONS - SELECTED", selection);
    }
    return lines;
}

// Gives the bottom edge of a block at the full text size: a margin above the covered band, lowered
// if the top would leave the window, but not below the margin. Ten lines are 150 high, so in a
// window 600 high a covered top of 100 gives 108, and one of 500 gives 442.
float StatisticsOverlayBase(size_t nLines, float fCoveredTop, int nHeight)
{
    const float fBlock = kOverlayTextSize * 1.25f * static_cast<float>(nLines);
    const float fHighest = static_cast<float>(nHeight) - kOverlayMargin - fBlock;
    return std::max(kOverlayMargin, std::min(fCoveredTop + kOverlayMargin, fHighest));
}

namespace
{

// A row that counts nothing ("caps: 0 tris").
bool CountsNothing(const std::string& line)
{
    // The leading space makes the zero a whole number: "caps: 0 tris" matches, "caps: 10 tris"
    // does not. "TOTAL: 0" has no unit word and so is kept.
    for (const char* pszEnd : {" 0 tris", " 0 quads"})
    {
        const std::string end = pszEnd;
        // The size test comes first, as the subtraction would wrap round on a shorter line.
        if (line.size() > end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0)
            return true;
    }
    return false;
}

// Picks the lines of the shortest layout. The lengths 9 and 6 are those of the two prefixes and
// must change with them; a shorter line simply compares unequal.
bool IsTitleOrTotal(const std::string& line)
{
    return line.empty() || line.compare(0, 9, "POLYGONS ") == 0 || line.compare(0, 6, "TOTAL:") == 0;
}

} // namespace

// Takes the first layout that covers at most a quarter of the window and leaves a margin above and
// below. In a 200 by 100 window the limits are 5000 square pixels and a height of 84: ten lines
// fail even at size 8, being 100 high, while two total lines at size 10 are 25 high and fit if no
// wider than 200.
SStatisticsOverlay FitStatisticsOverlay(const std::vector<std::string>& lines, float fCoveredTop, int nWidth,
                                        int nHeight, const std::function<float(const std::string&, float)>& fnWidth)
{
    std::vector<std::string> vCompact, vTotals;
    for (const std::string& line : lines)
    {
        if (!CountsNothing(line))
            vCompact.push_back(line);
        if (IsTitleOrTotal(line))
            vTotals.push_back(line);
    }
    // Negative sizes count as zero; two of them would otherwise multiply to a positive area.
    const float fQuarter = 0.25f * static_cast<float>(std::max(nWidth, 0)) * static_cast<float>(std::max(nHeight, 0));
    // The order is the preference: rows that count nothing go first, then the text shrinks, and
    // the remaining rows are given up last.
    struct
    {
        const std::vector<std::string>* m_pLines;
        float m_fSize;
    } tries[] = {{&lines, kOverlayTextSize}, {&vCompact, kOverlayTextSize}, {&vCompact, 10.0f},
                 {&vCompact, 8.0f},      {&vTotals, 10.0f},            {&vTotals, 8.0f}};
    for (const auto& t : tries)
    {
        SStatisticsOverlay overlay;
        overlay.m_fTextSize = t.m_fSize;
        overlay.m_fHeight = t.m_fSize * 1.25f * static_cast<float>(t.m_pLines->size());
        for (const std::string& line : *t.m_pLines)
            overlay.m_fWidth = std::max(overlay.m_fWidth, fnWidth(line, t.m_fSize));
        if (overlay.m_fWidth * overlay.m_fHeight > fQuarter ||
            overlay.m_fHeight > static_cast<float>(nHeight) - 2.0f * kOverlayMargin)
            continue;
        overlay.m_vLines = *t.m_pLines;
        overlay.m_fLeft = kOverlayMargin;
        // The height test above ensures that this is at least the margin, so the block stays
        // inside the window at both ends.
        const float fHighest = static_cast<float>(nHeight) - kOverlayMargin - overlay.m_fHeight;
        overlay.m_fBottom = std::max(kOverlayMargin, std::min(fCoveredTop + kOverlayMargin, fHighest));
        return overlay;
    }
    // Nothing fits. The empty line list tells DrawStatisticsOverlay to draw nothing.
    return SStatisticsOverlay();
}

SStatisticsOverlay CTreeWindow::StatisticsOverlayLayout() const
{
    LumTextureText text;
    return FitStatisticsOverlay(StatisticsLines(), GetModel().GetDrawState().m_fBottomOverlayTop, m_display.GetWidth(),
                                m_display.GetHeight(), [&text](const std::string& line, float fSize) {
                                    // The size is set for each measurement because the layouts are
                                    // tried at different sizes.
                                    text.SetSize(fSize);
                                    return text.TextWidth(line);
                                });
}

// Needs a current GL context. An existing texture is kept, so repeated calls do not upload again.
void CTreeWindow::CreateNoiseImage()
{
    if (m_uiNoiseTexture != 0)
        return;
    GLuint uiTexture = 0;
    glGenTextures(1, &uiTexture);
    // The member is still zero here, so a later call can try again.
    if (uiTexture == 0)
        return;
    glBindTexture(GL_TEXTURE_2D, uiTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, 64, 64, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, g_aucNoiseTileLevels);
    // Only level 0 is uploaded. The default minifying filter expects mipmaps and would leave the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D, 0);
    m_uiNoiseTexture = uiTexture;
}

void CTreeWindow::BindNoiseImage()
{
    if (m_uiNoiseTexture != 0)
        BindTextureUnit(m_uiNoiseTexture, kNoiseUnit, false, true);
}

// Clearing the name lets CreateNoiseImage build the texture again, and makes a second delete do
// nothing.
void CTreeWindow::DeleteNoiseImage()
{
    if (m_uiNoiseTexture == 0)
        return;
    const GLuint uiTexture = m_uiNoiseTexture;
    glDeleteTextures(1, &uiTexture);
    m_uiNoiseTexture = 0;
}

// The context that owns these objects must be current, as GL deletes names in whichever context is
// current.
void CTreeWindow::ReleaseGLResources()
{
    m_display.DeleteGLStateDisplayList();
    DeleteNoiseImage();
    ReleaseShadowMap();
}

void CTreeWindow::DrawStatisticsOverlay()
{
    if (!LumTextureText::IsFontBuilt())
        return;
    const SStatisticsOverlay overlay = StatisticsOverlayLayout();
    const std::vector<std::string>& lines = overlay.m_vLines;
    if (lines.empty())
        return;
    const int32_t nWidth = m_display.GetWidth();
    const int32_t nHeight = m_display.GetHeight();
    // Covers the enables, colour, blend function, viewport and matrix mode. The matrices are not
    // part of it and are pushed separately; the current program is not restored either, so program
    // 0 stays bound afterwards.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT);
    glUseProgram(0);
    glViewport(0, 0, nWidth, nHeight);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, nWidth, 0, nHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    LumTextureText text;
    text.SetSize(overlay.m_fTextSize);
    text.SetLeaveMatrix(false);
    text.Begin(true);
    // Lines from the bottom left upwards, the first line highest, above a band preview.
    const float fStep = overlay.m_fTextSize * 1.25f;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // Three lines at size 12 with the bottom at 8 land at 38, 23 and 8.
        const float fY = overlay.m_fBottom + fStep * static_cast<float>(lines.size() - 1 - i);
        glPushMatrix();
        glTranslatef(overlay.m_fLeft, fY, 0.0f);
        glColor4f(1.0f, 1.0f, 1.0f, 0.85f);
        text.Draw(lines[i], 0.0f);
        glPopMatrix();
    }
    // Each stack has to be selected before its pop; glPopAttrib then brings back the caller's
    // matrix mode.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}
