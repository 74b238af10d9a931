// The names of the notifications the model posts in the process's centre (foundation/notificationcenter.h),
// or observes there from the layers above, for their posters and every observer. The texts are data
// (observers and tests match them): they never change. The layers below name theirs in
// foundation/foundationnotifications.h and platform/base/platformnotifications.h.
#pragma once

namespace notification
{

inline constexpr char kActivatePage[] = "Activate Page";
// Posted by the view's scene animation, observed by the styles here: its name belongs to the lowest
// layer that uses it.
inline constexpr char kAnimation[] = "Animation Notification";
inline constexpr char kComponent[] = "Component Notification";
inline constexpr char kContributor[] = "ContributorNotification";
inline constexpr char kDeleteModel[] = "DeleteModelNotification";
inline constexpr char kEntityChanged[] = "EntityChanged";
inline constexpr char kLayerChanged[] = "Layer Changed";
inline constexpr char kModelMipmapChanged[] = "ModelMipmapChangedNotification";
inline constexpr char kModelSaved[] = "ModelSavedNotification";
inline constexpr char kPage[] = "Page Notification";
inline constexpr char kPageActivation[] = "Page Activation Notification";
inline constexpr char kPageFrame[] = "PageFrameNotification";
inline constexpr char kRenderingOptionsChange[] = "Rendering Options Change";
inline constexpr char kShadow[] = "ShadowNotification";
inline constexpr char kStyle[] = "Style Notification";
inline constexpr char kThumbnailCleared[] = "Thumbnail Cleared";
inline constexpr char kUndo[] = "Undo Notification";
inline constexpr char kWatermark[] = "Watermark Notification";

} // namespace notification
