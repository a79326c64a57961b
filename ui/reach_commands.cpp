// The main window's command that reaches a module outside its connection's
// subnets through a temporary address (the panel in the status bar holds it).

#include "main_window.h"

#include "device_tree.h"
#include "device_tree_model.h"
#include "device_tree_view.h"
#include "reach_panel.h"

bool TfMain::Reachable(const TTVItemsHolder* holder) const {
    return holder && holder->IsDevice && holder->NIC && !holder->NIC->Remote &&
           holder->Device->Change != DeviceChange::Lost &&
           OutsideSubnet(*holder->Device, *holder->NIC) &&
           !FReachPanel->Holds(holder->Device->LocalIP, holder->Device->IP);
}

void TfMain::acReachExecute() {
    const TTVItemsHolder* holder = CurrentHolder();
    if (!Reachable(holder))
        return;
    FReachPanel->Reach(ReachTargetFor(*holder->Device, *holder->NIC),
                       ModuleNodeFor(*holder->Device, holder->ConflictTag).Text);
    UpdateCommands();
}

void TfMain::OnModuleReached(const TReachTarget& target, const QString& address) {
    FRun.SetReachedFrom(target.LocalIP, target.Module, address);
    // Asked again from the new address, by a search of its own, and selected
    // once it has answered.
    const auto searchAndSelect = [this, target] {
        connect(
            &FRun, &TDiscoveryRun::SearchFinished, this,
            [this, target] {
                const QModelIndex node = FindModuleNode([&target](const TDevice& device) {
                    return device.LocalIP == target.LocalIP && device.IP == target.Module;
                });
                if (node.isValid())
                    SelectModuleNode(node);
            },
            Qt::SingleShotConnection);
        acFindExecute();
    };
    if (FRun.InRequestLoop())
        connect(&FRun, &TDiscoveryRun::SearchFinished, this, searchAndSelect,
                Qt::SingleShotConnection);
    else
        searchAndSelect();
}
