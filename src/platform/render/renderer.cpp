#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/backend/backend.h"
#include "platform/render/camera.h"
#include "platform/pictures/drawn_copies.h"
#include "platform/pictures/fonts.h"
#include "platform/render/sprite_renderer.h"
#include "platform/resources/resources.h"
#include "platform/pictures/sprite.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_mask.h"
#include "platform/ui/rect_transform.h"

namespace tovik {

namespace {
// Rounds outward, so a pixel partly inside the mask stays visible: x from 10.4 to 20.2 becomes 10
// to 21, a width of 11. The zero-sized rectangle for an unclipped context is what Replay takes as
// "no clip".
SDL_Rect ClipOf(const DrawContext& ctx) {
  if (!ctx.clipped) return {};
  const SDL_FRect f = ctx.ToSdl(ctx.clip);
  const int x0 = static_cast<int>(std::floor(f.x)), y0 = static_cast<int>(std::floor(f.y));
  const int x1 = static_cast<int>(std::ceil(f.x + f.w)), y1 = static_cast<int>(std::ceil(f.y + f.h));
  // An empty mask hides everything: keep a 1-pixel clip off screen rather than "no clip".
  if (x1 <= x0 || y1 <= y0) return {-2, -2, 1, 1};
  return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

void FillRect(DrawContext& ctx, const Rect& screen, Color color) {
  if (!ctx.commands) return;
  DrawCommand c;
  c.dst = ctx.ToSdl(screen);
  c.clip = ClipOf(ctx);
  c.r = ToByte(color.r), c.g = ToByte(color.g), c.b = ToByte(color.b), c.a = ToByte(color.a);
  ctx.commands->push_back(c);
}

namespace {
void Record(DrawContext& ctx, SDL_Texture* texture, const Sprite* sprite, const Rect& screen, Color color, bool flipX,
            bool opaque) {
  Rect s = screen;
  bool flip = flipX;
  // A negative width means a mirrored picture: x 50, width -20 becomes x 30, width 20 with the
  // flip toggled, so it cancels a flip already asked for.
  if (s.w < 0) s.x += s.w, s.w = -s.w, flip = !flip;
  bool flipY = false;
  if (s.h < 0) s.y += s.h, s.h = -s.h, flipY = true;
  DrawCommand c;
  c.texture = texture;
  c.sprite = sprite;
  c.serial = sprite ? sprite->Serial() : 0;
  c.dst = ctx.ToSdl(s);
  c.clip = ClipOf(ctx);
  c.r = ToByte(color.r), c.g = ToByte(color.g), c.b = ToByte(color.b), c.a = ToByte(color.a);
  c.flip = (flip ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
  // A tint with alpha below 255 needs blending even when the picture itself is opaque.
  c.opaque = opaque && c.a == 255;
  ctx.commands->push_back(c);
}
}  // namespace

void DrawTexture(DrawContext& ctx, SDL_Texture* texture, const Rect& screen, Color color, bool flipX, bool opaque) {
  if (!texture || !ctx.commands) return;
  Record(ctx, texture, nullptr, screen, color, flipX, opaque);
}

void DrawSprite(DrawContext& ctx, const Sprite& sprite, const Rect& screen, Color color, bool flipX) {
  // Whether it is opaque, and its texture, wait until the frame's new pictures are decoded.
  if (ctx.commands) Record(ctx, nullptr, &sprite, screen, color, flipX, false);
}

namespace {
struct WalkState {
  float alpha;
  bool blocks;
  bool clipped;
  Rect clip;
};

Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  // Areas that do not overlap give a size of 0, not a negative one: x 0 to 10 against x 30 to 40
  // gives x 30, width 0.
  return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

void Apply(const SceneObject& o, WalkState& s) {
  if (const CanvasGroup* g = o.Get<CanvasGroup>(); g && g->Enabled()) {
    s.alpha *= g->alpha;
    s.blocks = s.blocks && g->blocksRaycasts;
  }
  if (const RectMask* m = o.Get<RectMask>(); m && m->Enabled() && o.Rect()) {
    const Rect r = o.Rect()->ScreenRect();
    s.clip = s.clipped ? Intersect(s.clip, r) : r;
    s.clipped = true;
  }
}

// The state is passed by value, so what an object adds reaches its descendants but not its
// siblings. An inactive or destroyed object drops its whole subtree. Parents are listed before
// their children and so are drawn beneath them.
void Walk(SceneObject& o, WalkState s, std::vector<UiItem>& out) {
  if (!o.ActiveSelf() || o.IsDestroyed()) return;
  // A mask clips its own graphic as well as its children.
  Apply(o, s);
  for (Graphic* gr : o.GetAll<Graphic>())
    if (gr->Enabled()) out.push_back({gr, s.alpha, s.blocks, s.clipped, s.clip});
  for (auto& c : o.Children()) Walk(*c, s, out);
}
}  // namespace

std::vector<UiItem> CollectUi(World& world) {
  std::vector<Canvas*> canvases;
  // A canvas whose parent has a rectangle is not taken as a root: the walk of an outer canvas that
  // reaches it would list its elements a second time.
  for (Canvas* c : world.FindAll<Canvas>())
    if (c->Enabled() && !(c->Object()->Parent() && c->Object()->Parent()->Rect())) canvases.push_back(c);
  // Must be stable, so that canvases with equal sort order keep the order in which they were
  // found.
  std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) { return a->sortOrder < b->sortOrder; });
  std::vector<UiItem> out;
  for (Canvas* c : canvases) {
    WalkState s{1, true, false, {}};
    // The walk starts at the canvas itself, so groups on the objects above it have to be folded in
    // here.
    for (SceneObject* p = c->Object()->Parent(); p; p = p->Parent())
      if (const CanvasGroup* g = p->Get<CanvasGroup>(); g && g->Enabled()) s.alpha *= g->alpha, s.blocks = s.blocks && g->blocksRaycasts;
    Walk(*c->Object(), s, out);
  }
  return out;
}

namespace {
// The rectangle SDL's software renderer fills: it truncates the corners it is given.
bool CoversScreen(const DrawCommand& c, int width, int height) {
  const int x = static_cast<int>(c.dst.x), y = static_cast<int>(c.dst.y);
  return c.clip.w == 0 && x <= 0 && y <= 0 && x + static_cast<int>(c.dst.w) >= width && y + static_cast<int>(c.dst.h) >= height;
}

// Drops what an opaque picture or fill drawn over the whole screen hides, before anything of it
// is decoded or scaled: a hidden background still cost its decoding and, drawn larger than the
// screen, a temporary copy of its whole drawn size in SDL's software renderer. A picture whose
// file says it is opaque is taken at its word, so it decodes beside the others rather than
// first and alone; it is given back, to be checked once decoded.
const Sprite* DropHidden(std::vector<DrawCommand>& commands, int width, int height) {
  for (size_t i = commands.size(); i-- > 1;) {
    const DrawCommand& c = commands[i];
    if (c.a != 255 || c.flip != SDL_FLIP_NONE || !CoversScreen(c, width, height)) continue;
    const bool opaque = c.sprite ? c.sprite->OpaqueBeforeDecoding() : (c.texture ? c.opaque : true);
    if (!opaque) continue;
    const Sprite* trusted = c.sprite && !c.sprite->Decoded() ? c.sprite : nullptr;
    commands.erase(commands.begin(), commands.begin() + static_cast<std::ptrdiff_t>(i));
    return trusted;
  }
  return nullptr;
}

// Decodes, several at a time, the pictures this frame shows for the first time, then settles
// what needed their pixels; a picture that cannot be decoded draws nothing. In software, one drawn
// only through copies is decoded as its copy is made, and its opacity is the copy's.
void ResolvePictures(const DrawContext& ctx, std::vector<DrawCommand>& commands) {
  std::set<const Sprite*> asItself;
  for (const DrawCommand& c : commands)
    if (c.sprite && (!ctx.software || !DrawnAsCopy(c, c.sprite->PixelWidth(), c.sprite->PixelHeight()))) asItself.insert(c.sprite);
  std::vector<const Sprite*> fresh;
  for (const Sprite* s : asItself)
    if (!s->Decoded()) fresh.push_back(s);
  if (!fresh.empty()) Sprite::DecodeAll(std::move(fresh));
  for (DrawCommand& c : commands) {
    if (!c.sprite || !asItself.contains(c.sprite)) continue;
    c.opaque = c.sprite->Opaque() && c.a == 255;
    if (!ctx.software) {
      c.texture = c.sprite->Texture(ctx.renderer);
      c.sprite = nullptr;
    }
  }
  // Only where a texture stood in for the picture: with neither, a command would read as a fill.
  std::erase_if(commands, [](const DrawCommand& c) { return c.serial && !c.texture && !c.sprite; });
}
}  // namespace

namespace {
// The whole pixels a command can touch on the screen: its rectangle rounded out, with a pixel to
// spare for how SDL rounds, inside its clip.
SDL_Rect Touched(const DrawCommand& c, const SDL_Rect& screen) {
  const int x0 = static_cast<int>(std::floor(c.dst.x)) - 1, y0 = static_cast<int>(std::floor(c.dst.y)) - 1;
  const int x1 = static_cast<int>(std::ceil(c.dst.x + c.dst.w)) + 1, y1 = static_cast<int>(std::ceil(c.dst.y + c.dst.h)) + 1;
  SDL_Rect t{x0, y0, x1 - x0, y1 - y0};
  if (c.clip.w > 0 && !SDL_IntersectRect(&t, &c.clip, &t)) return {};
  if (!SDL_IntersectRect(&t, &screen, &t)) return {};
  return t;
}

// Where the frame about to be drawn can differ from the one on screen: wherever the two lists
// differ, command by command (every pixel outside that is covered by the same commands in the
// same order), and wherever a picture that changed in place is drawn. Empty when nowhere.
SDL_Rect ChangedArea(const std::vector<DrawCommand>& before, const std::vector<DrawCommand>& now,
                     const std::vector<const void*>& changed, const SDL_Rect& screen) {
  SDL_Rect area{};
  auto add = [&](const DrawCommand& c) {
    const SDL_Rect t = Touched(c, screen);
    if (t.w <= 0 || t.h <= 0) return;
    if (area.w <= 0) area = t;
    else
      SDL_UnionRect(&area, &t, &area);
  };
  auto inPlace = [&](const DrawCommand& c) {
    return std::any_of(changed.begin(), changed.end(), [&](const void* w) { return w == c.texture || w == c.direct; });
  };
  for (size_t i = 0; i < std::max(before.size(), now.size()); ++i) {
    if (i >= before.size()) add(now[i]);
    else if (i >= now.size())
      add(before[i]);
    else if (!(before[i] == now[i]))
      add(before[i]), add(now[i]);
    else if (inPlace(now[i]))
      add(now[i]);
  }
  return area;
}

// A direct picture's whole pixels: its edges rounded, so that rectangles side by side meet.
SDL_Rect WholePixels(const SDL_FRect& f) {
  const int x0 = static_cast<int>(std::lround(f.x)), y0 = static_cast<int>(std::lround(f.y));
  return {x0, y0, static_cast<int>(std::lround(f.x + f.w)) - x0, static_cast<int>(std::lround(f.y + f.h)) - y0};
}
}  // namespace

void DrawDirect(DrawContext& ctx, const DirectPicture& picture, const Rect& screen) {
  if (!ctx.commands || !ctx.output) return;
  DrawCommand c;
  c.direct = &picture;
  c.dst = ctx.ToSdl(screen);
  c.clip = ClipOf(ctx);
  c.opaque = true;
  ctx.commands->push_back(c);
}

Renderer::Renderer(Backend& backend, Fonts& fonts) : backend_(backend), fonts_(fonts) {}
Renderer::~Renderer() = default;

size_t Renderer::DrawnCopiesHeld() const { return copies_ ? copies_->Held() : 0; }

bool Renderer::Draw(World& world) {
  Backend& backend = backend_;
  SDL_Renderer* r = backend.Renderer();
  if (!r) return false;
  // A picture that said it was opaque and could not be decoded draws nothing: what it was to
  // cover is drawn after all, in this same frame. Each pass leaves one more picture decoded.
  for (const Sprite* trusted = Record(world, r); trusted && !trusted->Opaque();) trusted = Record(world, r);

  const bool redraw = backend.TakeRedrawRequest();
  const int width = backend.Width(), height = backend.Height();
  const bool sameSize = width == previousW_ && height == previousH_;
  partial_ = false;
  if (!dirty_ && !redraw && changed_.empty() && current_ == previous_ && sameSize) {
    ++skipped_;
    return false;
  }
  // Only where the picture stays from one frame to the next can a frame draw over part of it.
  if (!dirty_ && !redraw && sameSize && backend.OutputSurface() != nullptr) {
    const SDL_Rect screen{0, 0, width, height};
    area_ = ChangedArea(previous_, current_, changed_, screen);
    changed_.clear();
    if (area_.w <= 0 || area_.h <= 0) {
      previous_.swap(current_);
      ++skipped_;
      return false;
    }
    partial_ = !SDL_RectEquals(&area_, &screen);
  }
  changed_.clear();
  Replay(r, current_, partial_ ? &area_ : nullptr);
  previous_.swap(current_);
  previousW_ = width;
  previousH_ = height;
  dirty_ = false;
  ++drawn_;
  return true;
}

std::shared_ptr<const Sprite> Renderer::Still(World& world) {
  Backend& backend = backend_;
  SDL_Renderer* r = backend.Renderer();
  if (!r) return nullptr;
  // Drawn into the frame that is not presented yet, which the next frame replaces anyway.
  for (const Sprite* trusted = Record(world, r); trusted && !trusted->Opaque();) trusted = Record(world, r);
  Replay(r, current_);
  dirty_ = true;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, backend.Width(), backend.Height(), 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return nullptr;
  if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) != 0) {
    SDL_FreeSurface(s);
    return nullptr;
  }
  // The screen is opaque; some renderers leave the alpha channel undefined.
  for (int y = 0; y < s->h; ++y) {
    auto* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
    for (int x = 0; x < s->w; ++x) row[x * 4 + 3] = 255;
  }
  return std::make_shared<Sprite>("Still", s);
}

const Sprite* Renderer::Record(World& world, SDL_Renderer* r) {
  Backend& backend = backend_;
  current_.clear();
  DrawContext ctx{fonts_, r, backend.Width(), backend.Height(), 1, &current_, false, SoftwareRenderer(r), backend.OutputSurface(), {}};
  Camera* camera = Camera::Main(world);
  const Color bg = camera ? camera->backgroundColor : Color{0, 0, 0, 1};
  FillRect(ctx, {0, 0, static_cast<float>(ctx.width), static_cast<float>(ctx.height)}, {bg.r, bg.g, bg.b, 1});

  if (camera) {
    struct Item {
      SpriteRenderer* s;
      float z;
    };
    std::vector<Item> items;
    for (SpriteRenderer* s : world.FindAll<SpriteRenderer>())
      if (s->Enabled()) items.push_back({s, s->Object()->WorldPosition().z});
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      if (a.s->sortingOrder != b.s->sortingOrder) return a.s->sortingOrder < b.s->sortingOrder;
      return a.z > b.z;
    });
    for (auto& it : items) it.s->Draw(ctx, *camera);
  }

  for (const UiItem& item : CollectUi(world)) {
    ctx.alpha = item.alpha;
    ctx.clipped = item.clipped;
    ctx.clip = item.clip;
    item.graphic->Draw(ctx);
  }
  ctx.alpha = 1;
  ctx.clipped = false;
  if (overlay_) overlay_(ctx);
  if (ctx.changedInPlace) dirty_ = true;
  const Sprite* trusted = ctx.software ? DropHidden(current_, ctx.width, ctx.height) : nullptr;
  ResolvePictures(ctx, current_);
  return trusted;
}

void Renderer::Replay(SDL_Renderer* r, const std::vector<DrawCommand>& recorded, const SDL_Rect* area) {
  if (copiesFor_ != r) {
    copies_.reset();
    copiesFor_ = r;
    if (SoftwareRenderer(r)) copies_ = std::make_unique<DrawnCopies>();
  }
  const std::vector<DrawCommand>* commands = &recorded;
  if (copies_) {
    copies_->Substitute(r, recorded, replayed_);
    commands = &replayed_;
  }
  Backend& backend = backend_;
  const SDL_Rect screen{0, 0, backend.Width(), backend.Height()};
  bool first = true;
  for (const DrawCommand& c : *commands) {
    SDL_Rect clip = c.clip;
    if (area != nullptr) {
      const SDL_Rect touched = Touched(c, screen);
      if (!SDL_HasIntersection(&touched, area) || !SDL_IntersectRect(c.clip.w > 0 ? &c.clip : area, area, &clip)) {
        first = false;
        continue;
      }
    }
    SDL_RenderSetClipRect(r, clip.w > 0 ? &clip : nullptr);
    SDL_Texture* texture = c.texture ? c.texture : c.sprite ? c.sprite->Texture(r)
                                                            : nullptr;
    if (c.direct) {
      const SDL_Rect dst = WholePixels(c.dst);
      SDL_Rect inside = clip.w > 0 ? clip : screen;
      SDL_Surface* out = backend.OutputSurface();
      if (out && SDL_IntersectRect(&inside, &dst, &inside) && SDL_IntersectRect(&inside, &screen, &inside)) {
        // What SDL has queued lies under it.
        SDL_RenderFlush(r);
        c.direct->DrawInto(out, dst, inside);
      }
    } else if (!c.texture && !c.sprite) {
      // The background replaces whatever the last frame left; an opaque fill replaces what it
      // covers (the same pixels as blending it, far cheaper in software); everything else blends.
      SDL_SetRenderDrawBlendMode(r, first || c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
      // A clear fills the whole output, clip or not.
      if (first && area == nullptr) SDL_RenderClear(r);
      else
        SDL_RenderFillRectF(r, &c.dst);
    } else if (texture) {
      if (c.flip == SDL_FLIP_NONE && c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255) {
        // SDL's software renderer places it at the rectangle's truncated corner and size.
        const SDL_Rect dst{static_cast<int>(c.dst.x), static_cast<int>(c.dst.y), static_cast<int>(c.dst.w),
                           static_cast<int>(c.dst.h)};
        SDL_Surface* out = backend.OutputSurface();
        if (out) SDL_RenderFlush(r);
        SDL_Rect inside = screen;
        if (clip.w > 0 && !SDL_IntersectRect(&clip, &screen, &inside)) inside = {};
        if (DrawInto(out, texture, dst, inside, !c.opaque)) {
          first = false;
          continue;
        }
      }
      SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
      SDL_SetTextureAlphaMod(texture, c.a);
      SDL_SetTextureBlendMode(texture, c.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      // The plain copy: in software the flipping copy goes through a rotation path several times
      // slower, even for no flip.
      if (c.flip == SDL_FLIP_NONE) SDL_RenderCopyF(r, texture, nullptr, &c.dst);
      else
        SDL_RenderCopyExF(r, texture, nullptr, &c.dst, 0, nullptr, static_cast<SDL_RendererFlip>(c.flip));
    }
    first = false;
  }
  SDL_RenderSetClipRect(r, nullptr);
}

}  // namespace tovik
