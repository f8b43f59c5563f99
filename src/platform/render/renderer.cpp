#include "platform/render/renderer.h"

#include <algorithm>

#include "platform/backend/backend.h"
#include "platform/render/camera.h"
#include "platform/render/draw_context.h"
#include "platform/render/fonts.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/resources.h"
#include "platform/runtime/runtime.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace tovik {

void FillRect(DrawContext& ctx, const Rect& screen, Color color) {
  SDL_SetRenderDrawBlendMode(ctx.renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(ctx.renderer, ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a));
  const SDL_FRect r = ctx.ToSdl(screen);
  SDL_RenderFillRectF(ctx.renderer, &r);
}

void DrawTexture(DrawContext& ctx, SDL_Texture* texture, const Rect& screen, Color color, bool flipX) {
  if (!texture) return;
  Rect s = screen;
  bool flip = flipX;
  if (s.w < 0) s.x += s.w, s.w = -s.w, flip = !flip;
  bool flipY = false;
  if (s.h < 0) s.y += s.h, s.h = -s.h, flipY = true;
  SDL_SetTextureColorMod(texture, ToByte(color.r), ToByte(color.g), ToByte(color.b));
  SDL_SetTextureAlphaMod(texture, ToByte(color.a));
  const SDL_FRect r = ctx.ToSdl(s);
  const int mode = (flip ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
  SDL_RenderCopyExF(ctx.renderer, texture, nullptr, &r, 0, nullptr, static_cast<SDL_RendererFlip>(mode));
}

namespace {
void Walk(SceneObject& o, float alpha, bool blocks, std::vector<UiItem>& out) {
  if (!o.ActiveSelf() || o.IsDestroyed()) return;
  if (const CanvasGroup* g = o.Get<CanvasGroup>(); g && g->Enabled()) {
    alpha *= g->alpha;
    blocks = blocks && g->blocksRaycasts;
  }
  for (Graphic* gr : o.GetAll<Graphic>())
    if (gr->Enabled()) out.push_back({gr, alpha, blocks});
  for (auto& c : o.Children()) Walk(*c, alpha, blocks, out);
}
}  // namespace

std::vector<UiItem> CollectUi(World& world) {
  std::vector<Canvas*> canvases;
  for (Canvas* c : world.FindAll<Canvas>())
    if (c->Enabled() && !(c->Object()->Parent() && c->Object()->Parent()->Rect())) canvases.push_back(c);
  std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  std::vector<UiItem> out;
  for (Canvas* c : canvases) {
    float alpha = 1;
    bool blocks = true;
    for (SceneObject* p = c->Object()->Parent(); p; p = p->Parent())
      if (const CanvasGroup* g = p->Get<CanvasGroup>(); g && g->Enabled()) alpha *= g->alpha, blocks = blocks && g->blocksRaycasts;
    Walk(*c->Object(), alpha, blocks, out);
  }
  return out;
}

Renderer::Renderer(Runtime& rt) : rt_(rt), fonts_(std::make_unique<Fonts>(rt.GetResources().Root())) {}
Renderer::~Renderer() = default;

void Renderer::Draw(World& world) {
  Backend& backend = rt_.GetBackend();
  SDL_Renderer* r = backend.Renderer();
  if (!r) return;
  DrawContext ctx{rt_, r, backend.Width(), backend.Height()};
  Camera* camera = Camera::Main(world);
  const Color bg = camera ? camera->backgroundColor : Color{0, 0, 0, 1};
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r, ToByte(bg.r), ToByte(bg.g), ToByte(bg.b), 255);
  SDL_RenderClear(r);

  if (camera) {
    struct Item {
      SpriteRenderer* s;
      float z;
      size_t index;
    };
    std::vector<Item> items;
    for (SpriteRenderer* s : world.FindAll<SpriteRenderer>())
      if (s->Enabled()) items.push_back({s, s->Object()->WorldPosition().z, items.size()});
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      if (a.s->sortingOrder != b.s->sortingOrder) return a.s->sortingOrder < b.s->sortingOrder;
      return a.z > b.z;
    });
    for (auto& it : items) it.s->Draw(ctx, *camera);
  }

  for (const UiItem& item : CollectUi(world)) {
    ctx.alpha = item.alpha;
    item.graphic->Draw(ctx);
  }
}

}  // namespace tovik
