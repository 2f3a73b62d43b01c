// The standard vertex stage of every render-mode program. The define block in front picks the
// geometry (TREE_GEOM_*, MESH_GEOM) and the purpose (SHADER_RENDER_MODE, _DEPTH, _SOLID,
// _GROUND, _TEXTURE_PREVIEW, _ENVIRONMENT; SHADER_VTF_CHECK probes texture reads here).
#include "math.h"

attribute vec4 in_vPosition;
attribute vec4 in_vNormal;
attribute vec4 in_vBinormal;
attribute vec3 in_vTangent;
attribute vec4 in_vTexCoords;
attribute vec4 in_vLodData;
attribute vec4 in_vBranchWindAlpha;
attribute vec4 in_vBranchWindBeta;
attribute vec4 in_vBranchWindGamma;
attribute vec4 in_vAnchor;
attribute vec4 in_vPickIndex;
attribute vec4 in_vColor;

#ifdef SHADER_VTF_CHECK
uniform sampler2D g_samNoiseKernel;
#endif

varying vec3 v_vWorldPosition;
varying vec3 v_vNormal;
varying vec3 v_vTangent;
varying vec3 v_vBinormal;
varying vec2 v_vTexCoords;
varying vec4 v_vColor;
varying vec4 v_vPickIndex;
varying vec4 v_vShadowPosition;
varying float v_fOcclusion;

#include "wind.h"

void main()
{
    vec3 position = in_vPosition.xyz;
    vec3 normal = in_vNormal.xyz;
#if defined(TREE_GEOM_FACINGLEAF1) || defined(TREE_GEOM_FACINGLEAF2)
    // Facing cards: the corner is an offset from the anchor, turned to face the camera. The
    // normal frame is the card's lighting frame in world space and stays as it is.
    position = in_vAnchor.xyz + (M1_VIEW_TO_WORLD * vec4(position, 0.0)).xyz;
#elif defined(TREE_GEOM_LEAF1) || defined(TREE_GEOM_LEAF2)
    // Leaf meshes: positions are stored relative to the vertex's anchor.
    position += in_vAnchor.xyz;
#endif
    vec3 tangent = in_vTangent;
    vec3 binormal = in_vBinormal.xyz;
#if defined(VX_WIND_CODE_GPU) && !defined(MESH_GEOM) && !defined(SHADER_ENVIRONMENT)
    // The wind moves the tree's kinds that the export moves, and turns their frame with them.
    if (WIND_KIND != WIND_KIND_NONE)
    {
        SWindMoved moved = WindMove(position, in_vAnchor.xyz, normal);
        position = moved.position;
        normal = moved.turn * normal;
        tangent = moved.turn * tangent;
        binormal = moved.turn * binormal;
    }
#endif
#ifdef SHADER_VTF_CHECK
    position += texture2DLod(g_samNoiseKernel, in_vTexCoords.xy, 0.0).xyz * 0.0;
#endif

#if defined(MESH_GEOM) || defined(SHADER_ENVIRONMENT)
    vec4 world = vec4(position, 1.0) * M2_OBJECT_TO_WORLD;
    normal = (vec4(normal, 0.0) * M2_OBJECT_TO_WORLD).xyz;
    tangent = (vec4(tangent, 0.0) * M2_OBJECT_TO_WORLD).xyz;
    binormal = (vec4(binormal, 0.0) * M2_OBJECT_TO_WORLD).xyz;
#else
    // The tree's kinds draw world positions: their object matrix is always the identity.
    vec4 world = vec4(position, 1.0);
#endif
    gl_Position = world * M0_WORLD_TO_CLIP;
    // The photo's lens, in the sample renders of a photo (PHOTO_LENS on; never in the shadow
    // pass): the surface moves across the image by the aperture sample times the focus blur times
    // (depth - focus distance) / max(depth, focus distance). Nothing moves at the focus distance;
    // the farther a surface lies from it, in front or behind, the more it moves (at most the
    // focus blur), so the average of the samples blurs it. Off, the shift is exactly 0: a
    // multiply, since a branch on the block costs every vertex more than the shift does.
    float lens = PHOTO_LENS > 0.5 && DRAWING_SHADOW_MAP < 0.5 && PHOTO_FOCUS_DISTANCE > 0.0 ? 1.0 : 0.0;
    float depth = max(dot(world.xyz - CAMERA_POSITION, VIEW_DIRECTION), 0.0001);
    float shift = lens * PHOTO_FOCUS_BLUR * (depth - PHOTO_FOCUS_DISTANCE) / max(depth, PHOTO_FOCUS_DISTANCE);
    gl_Position.xy += PHOTO_APERTURE_SAMPLE * (shift * gl_Position.w);
    v_vWorldPosition = world.xyz;
    v_vNormal = normal;
    v_vTangent = tangent;
    v_vBinormal = binormal;
    v_vTexCoords = in_vTexCoords.xy * TEXCOORD_SCALE;
    v_vColor = in_vColor;
    v_vPickIndex = in_vPickIndex;
    v_vShadowPosition = world * M3_LIGHT;
    v_fOcclusion = in_vPosition.w;
}
