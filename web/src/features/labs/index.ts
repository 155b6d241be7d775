// Labs: the built-in catalogue, availability, addresses and access key, the store of labs
// downloaded to this device, and the server lists. Its components sit beside it.
export * from './catalogue';
export * from './records';
export * from './availability';
export * from './addresses';
export { LabAccessKey, labAccessKey, accessKeyMaxAgeMs } from './accessKey';
export * from './store';
export { useDuzivevLabs } from './useDuzivevLabs';
export * from './embedding';
export * from './opening';
