// The timeline records of layered spans, titles and effects the play module's tests hand the
// cut list, and the host's title pictures.
#pragma once

#include "testhost.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace testhost {

// A host handle holding a copy of the data; the test gives the handles back.
inline void** NewHandle(Host& host, std::vector<void**>& handles, const void* data, int32_t size)
{
    void** h = host.memory.newHandle(size);
    std::memcpy(*h, data, size_t(size));
    handles.push_back(h);
    return h;
}

// A span [s, e] of a lower clip with one layer over it: the layer's record (a filter holding
// the fade) over the upper clip, or over the host's transparency settings and the clip when
// a key type is given.
struct LayerHolder {
    std::unique_ptr<ClipHolder> lower;
    PrLayerNode node{};
    PrClipRecord layer{}, settings{}, clip{};
    std::vector<PrKeyframe> fade;
    PrKeyframe settingsKey{};
};
inline std::unique_ptr<LayerHolder> LayerCut(Host& host, std::vector<void**>& handles, const std::string& lowerPath,
                                             const std::string& upperPath, int s, int e,
                                             const std::vector<std::pair<int, int32_t>>& fade, int keyType = -1,
                                             int32_t renderRequired = 0, int layerCode = 1)
{
    auto h = std::make_unique<LayerHolder>();
    h->lower = ClipCut(lowerPath, s, e);
    h->clip = ClipCut(upperPath, s, e)->clip;
    h->lower->node.next = &h->node;
    h->node.layerCode = layerCode;
    h->node.clip = &h->layer;
    for (const auto& [time, value] : fade)
        h->fade.push_back({time * 100, NewHandle(host, handles, &value, 4)});
    PrFilterBody body{};
    PrSetText(body.name, "Fade");
    body.start = s * 100;
    body.length = (e - s + 1) * 100;
    body.keyframeCount = int32_t(h->fade.size());
    body.keyframes = h->fade.data();
    body.input = &h->clip;
    if (keyType != -1) {
        int32_t words[11] = {};
        words[2] = keyType;
        words[10] = renderRequired;
        h->settingsKey.data = NewHandle(host, handles, words, sizeof words);
        PrFilterBody settings{};
        PrSetText(settings.name, "Prem50 Transparency");
        settings.input = &h->clip;
        settings.keyframeCount = 1;
        settings.keyframes = &h->settingsKey;
        h->settings.type = 1;
        std::memcpy(&h->settings.body, &settings, sizeof settings);
        body.input = &h->settings;
    }
    h->layer.type = 1;
    std::memcpy(&h->layer.body, &body, sizeof body);
    return h;
}

// A title clip of the host over [s, e], drawn from host.titles[reference].
inline PrClipRecord TitleRecord(const char* name, uint32_t fileType, int32_t reference, int s, int e,
                                void** data = nullptr)
{
    PrTitleBody body{};
    PrSetText(body.path, name);
    body.fileType = fileType;
    body.titleWord = 1;
    body.start = s * 100;
    body.length = (e - s + 1) * 100;
    body.fileReference = reference;
    body.fileData = data;
    PrClipRecord clip{};
    std::memcpy(&clip.body, &body, sizeof body);
    return clip;
}

// A host picture of 720 x 480 (B, G, R, A, bottom-up) from a colour per top-down row and x.
template <typename F>
inline std::vector<BYTE> HostPicture(F colour)
{
    std::vector<BYTE> pixels(720 * 480 * 4);
    for (int row = 0; row < 480; ++row)
        for (int x = 0; x < 720; ++x) {
            const std::array<BYTE, 4> c = colour(x, row);
            std::memcpy(&pixels[(size_t(479 - row) * 720 + size_t(x)) * 4], c.data(), 4);
        }
    return pixels;
}

// A span [s, e] holding one effect between two clip records (null: black).
struct EffectHolder {
    PrCutRecord cut{};
    PrLayerNode node{};
    PrClipRecord effect{}, first{}, second{};
};
inline std::unique_ptr<EffectHolder> EffectCut(Host& host, std::vector<void**>& handles, const char* name,
                                               const PrClipRecord* first, const PrClipRecord* second, int s, int e,
                                               int32_t variant, int32_t reverse, std::vector<int32_t> parameters = {})
{
    auto h = std::make_unique<EffectHolder>();
    h->cut = BlackCut(s, e);
    h->cut.layers = &h->node;
    h->node.clip = &h->effect;
    if (first)
        h->first = *first;
    if (second)
        h->second = *second;
    PrTransitionBody body{};
    PrSetText(body.name, name);
    body.first = first ? &h->first : nullptr;
    body.second = second ? &h->second : nullptr;
    body.start = s * 100;
    body.length = (e - s + 1) * 100;
    body.variant = variant;
    body.reverse = reverse;
    body.parameters =
        parameters.empty() ? nullptr : NewHandle(host, handles, parameters.data(), int32_t(parameters.size() * 4));
    h->effect.type = 2;
    std::memcpy(&h->effect.body, &body, sizeof body);
    return h;
}

}  // namespace testhost
