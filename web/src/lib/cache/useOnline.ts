import { useEffect, useState } from 'react';
import { connectivity, type ConnectivityMonitor } from './connectivity';

/** The connectivity monitor's state for a component. */
export function useOnline(monitor: ConnectivityMonitor = connectivity): boolean {
  const [online, setOnline] = useState(true);
  useEffect(() => {
    setOnline(monitor.isOnline());
    return monitor.subscribe(setOnline);
  }, [monitor]);
  return online;
}
